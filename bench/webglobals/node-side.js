// Runs each function of work.js in Node.js and prints the mean nanoseconds a call as JSON.
const fs = require('fs');
const path = require('path');
const vm = require('vm');
vm.runInThisContext(fs.readFileSync(path.join(__dirname, 'work.js'), 'utf8'));
const result = {};
for (const name of process.argv.slice(2)) {
  const fn = globalThis[name];
  for (let i = 0; i < 50; i++) fn();
  let calls = 0;
  const start = process.hrtime.bigint();
  let elapsed = 0n;
  while (elapsed < 1000000000n || calls < 100) {
    fn();
    calls++;
    elapsed = process.hrtime.bigint() - start;
  }
  result[name] = Number(elapsed) / calls;
}
console.log(JSON.stringify(result));
