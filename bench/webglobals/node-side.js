// Runs each function of work.js in Node.js and prints the mean nanoseconds a call as JSON.
const fs = require('fs');
const path = require('path');
const vm = require('vm');
vm.runInThisContext(fs.readFileSync(path.join(__dirname, 'work.js'), 'utf8'));
// A function that returns a promise (crypto.subtle's) is timed until the promise settles, since
// Node.js does that work on its thread pool.
(async () => {
  const result = {};
  for (const name of process.argv.slice(2)) {
    const fn = globalThis[name];
    const call = async () => {
      const value = fn();
      if (value && typeof value.then === 'function') await value;
    };
    for (let i = 0; i < 50; i++) await call();
    let calls = 0;
    const start = process.hrtime.bigint();
    let elapsed = 0n;
    while (elapsed < 1000000000n || calls < 100) {
      await call();
      calls++;
      elapsed = process.hrtime.bigint() - start;
    }
    result[name] = Number(elapsed) / calls;
  }
  console.log(JSON.stringify(result));
})();
