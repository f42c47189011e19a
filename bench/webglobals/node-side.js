// Runs each function of work.js in Node.js and prints the mean nanoseconds a call as JSON; an
// async function's call lasts until its promise settles.
const fs = require('fs');
const path = require('path');
const vm = require('vm');
vm.runInThisContext(fs.readFileSync(path.join(__dirname, 'work.js'), 'utf8'));
const result = {};
(async () => {
  for (const name of process.argv.slice(2)) {
    const fn = globalThis[name];
    const call = fn.constructor.name === 'AsyncFunction' ? () => fn() : () => { fn(); return null; };
    const warmups = fn.constructor.name === 'AsyncFunction' ? 3 : 50;
    const minimum = fn.constructor.name === 'AsyncFunction' ? 10 : 100;
    for (let i = 0; i < warmups; i++) await call();
    let calls = 0;
    const start = process.hrtime.bigint();
    let elapsed = 0n;
    while (elapsed < 1000000000n || calls < minimum) {
      const pending = call();
      if (pending !== null) await pending;
      calls++;
      elapsed = process.hrtime.bigint() - start;
    }
    result[name] = Number(elapsed) / calls;
  }
  console.log(JSON.stringify(result));
})();
