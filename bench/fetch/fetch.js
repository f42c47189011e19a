// The same work in the shell (as its bundle, with the URL as its launch URL) and in Node.js (with
// the URL as its argument): fetches of the 16 MiB body, read with arrayBuffer(). Prints the
// milliseconds of each fetch, after a warm-up, as JSON.
"use strict";
async function work(url) {
  const times = [];
  for (let i = 0; i < 12; i++) {
    const t0 = performance.now();
    const response = await fetch(url);
    const buffer = await response.arrayBuffer();
    if (buffer.byteLength !== 16 << 20) throw new Error("short body: " + buffer.byteLength);
    if (i >= 2) times.push(performance.now() - t0);
  }
  return times;
}
if (typeof host !== "undefined") {
  host.registerApplication("main", async () => {
    try {
      console.log(JSON.stringify(await work(await host.linking.getInitialURL())));
      host.exit(0);
    } catch (error) {
      console.error(String(error));
      host.exit(1);
    }
  });
} else {
  work(process.argv[2]).then((times) => console.log(JSON.stringify(times)));
}
