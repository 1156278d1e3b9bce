// What the page weighs before its sound starts (not a test): the bytes the site's server sends
// while the page opens in headless Chromium and its service worker keeps its files, counted at
// the server as served (bodies, headers left out), file by file.
//   node web/bench/page_weight.mjs   (after cmake --build --preset web)
import { createServer } from 'node:http';
import { chromium } from 'playwright-core';
import sirv from 'sirv';

import { findChromium } from '../test/browser.mjs';
import { site } from '../test/paths.mjs';

const files = sirv(site, { dev: true, etag: true });
const sent = [];
const server = createServer((request, response) => {
  let bytes = 0;
  const write = response.write.bind(response);
  const end = response.end.bind(response);
  const count = (chunk) => {
    if (chunk && typeof chunk !== 'function') bytes += Buffer.byteLength(chunk);
  };
  response.write = (chunk, ...rest) => (count(chunk), write(chunk, ...rest));
  response.end = (chunk, ...rest) => (count(chunk), end(chunk, ...rest));
  response.on('finish', () => sent.push([request.url, bytes]));
  files(request, response, () => {
    response.statusCode = 404;
    response.end();
  });
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const url = `http://127.0.0.1:${server.address().port}/`;
const browser = await chromium.launch({ executablePath: findChromium(), headless: true });
const page = await (await browser.newContext()).newPage();
await page.goto(url);
await page.evaluate(() => window.vornelle.ready);
await page.evaluate(() => navigator.serviceWorker.ready);
await page.waitForTimeout(2000); // the worker's copies of the site's files
for (const [file, bytes] of sent) console.log(`${String(bytes).padStart(8)}  ${file}`);
const total = sent.reduce((n, [, bytes]) => n + bytes, 0);
console.log(`${String(total).padStart(8)}  in all (${(total / 1024).toFixed(1)} KiB) before Start, ${sent.length} requests`);
await browser.close();
server.close();
