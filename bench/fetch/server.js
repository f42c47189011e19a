// Serves 16 MiB on 127.0.0.1 at a port of the system's choosing and prints "port pid"; ends when
// the benchmark that started it ends, and after ten minutes whatever happens.
const http = require('http');
const body = Buffer.alloc(16 << 20, 'abcdefghijklmnopqrstuvwxyz0123456789\n');
const server = http.createServer((request, response) => {
  response.writeHead(200, { 'content-type': 'application/octet-stream', 'content-length': body.length });
  response.end(body);
});
server.listen(0, '127.0.0.1', () => console.log(server.address().port + ' ' + process.pid));
const parent = process.ppid;
setInterval(() => { if (process.ppid !== parent) process.exit(0); }, 200).unref();
setTimeout(() => process.exit(0), 10 * 60 * 1000).unref();
