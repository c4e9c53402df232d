// Figures of the gallery (levels.html), measured in Debian's headless
// Chromium on the browser build:
//
//   node web/measure-gallery.mjs [folder]      folder defaults to build/web
//
// prints the size of the levels' pictures together, and for warm loads (the
// page visited once before, so its offline copy serves it) the median and
// the slowest of ten: the first paint (first-contentful-paint) and the
// moment every card shows its picture (the first animation frame after the
// last picture loaded), both from the start of the navigation.
import { readdir, stat } from 'node:fs/promises';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { chromium } from 'playwright-core';

import { pageUrl, startServer } from './serve-http.mjs';
import { CHROMIUM, CHROMIUM_ARGS } from './test/play.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const folder = process.argv[2] ?? path.join(here, '..', 'build', 'web');
const LOADS = 10;

const pictures = (await readdir(folder)).filter((name) => /^level-.*\.png$/.test(name));
let bytes = 0;
for (const name of pictures) {
  bytes += (await stat(path.join(folder, name))).size;
}
console.log(`pictures: ${pictures.length} files, ${bytes} bytes (${(bytes / 1024).toFixed(1)} KiB) together`);

// Milliseconds from the navigation's start to the first paint and to the
// frame that shows every picture.
const timings = (page) => page.evaluate(() => new Promise((resolve) => {
  let shown = null;
  const step = () => {
    const images = Array.from(document.querySelectorAll('#gallery img'));
    if (shown === null && images.length > 0 && images.every((i) => i.complete)) {
      shown = performance.now();
    }
    const paint = performance.getEntriesByName('first-contentful-paint')[0];
    if (shown !== null && paint) {
      resolve({ paint: paint.startTime, shown });
    } else {
      requestAnimationFrame(step);
    }
  };
  step();
}));

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const server = await startServer(folder);
const browser = await chromium.launch({ executablePath: CHROMIUM, headless: true, args: CHROMIUM_ARGS });
try {
  const page = await browser.newPage({ viewport: { width: 1366, height: 768 } });
  await page.goto(`${pageUrl(server)}levels.html`);
  await timings(page);
  await page.evaluate(() => navigator.serviceWorker.ready);
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null);
  const paints = [];
  const shown = [];
  for (let k = 0; k < LOADS; ++k) {
    await page.reload();
    const t = await timings(page);
    paints.push(t.paint);
    shown.push(t.shown);
  }
  const say = (values) => `median ${median(values).toFixed(0)} ms, slowest ${Math.max(...values).toFixed(0)} ms`;
  console.log(`warm load, first paint: ${say(paints)}`);
  console.log(`warm load, every picture shown: ${say(shown)}`);
} finally {
  await browser.close();
  server.close();
}
