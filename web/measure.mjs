// Figures of the browser build, measured in Debian's headless Chromium:
//
//   node web/measure.mjs [folder]      folder defaults to build/web
//
// prints the gzipped size of what the page loads (the data apart), the time
// from the start of the page load to the first game frame on the canvas (the
// median of five loads), and the frame rate over 10 s of game frames.
//
//   node web/measure.mjs --shot-delay folder...
//
// for each build folder (say main's and this one): on a 1366 x 768 page, the
// car driven to a wall, then 4 s of a held arrow auto-repeating with the
// mouse moving over the picture, then a Ctrl tap: the wait until the score
// changes, in milliseconds and in game frames.
//
//   node web/measure.mjs --idle [folder] [--engines=chromium,firefox,webkit]
//
// in each engine, what the idle game costs beside about:blank in the same
// run (measure-idle.mjs says how it is counted).
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { gzipSync } from 'node:zlib';

import { chromium } from 'playwright-core';

import { GAME_FILES } from './files.mjs';
import { pageUrl, startServer } from './serve-http.mjs';
import { CHROMIUM, CHROMIUM_ARGS } from './test/play.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const folder = process.argv[2] ?? path.join(here, '..', 'build', 'web');

const launch = () => chromium.launch({ executablePath: CHROMIUM, headless: true, args: CHROMIUM_ARGS });

if (process.argv[2] === '--shot-delay') {
  const { driveToWall, holdKey, repeatsAndMouse, scoreOf, snapshot, untilScoreChanges, untilShown } =
    await import('./test/play.mjs');
  for (const folder of process.argv.slice(3)) {
    const server = await startServer(folder);
    const browser = await launch();
    try {
      const page = await browser.newPage({ viewport: { width: 1366, height: 768 } });
      await page.goto(pageUrl(server));
      await untilShown(page, 3);
      await driveToWall(page, (what, count) => holdKey(page, what === 'down' ? 'ArrowDown' : 'ArrowRight', count));
      const sent = await repeatsAndMouse(page, 'ArrowUp', 4000);
      const before = scoreOf(await snapshot(page));
      await page.keyboard.down('ControlLeft');
      await page.keyboard.up('ControlLeft');
      const delay = await untilScoreChanges(page, before, 600);
      console.log(`${folder}: ${sent.repeats} repeats and ${sent.moves} mouse moves in 4 s, then Ctrl: ` +
        (delay ? `the score changed after ${delay.ms} ms (${delay.frames} frames)` : 'no change within 60 s'));
    } finally {
      await browser.close();
      server.close();
    }
  }
  process.exit(0);
}

if (process.argv[2] === '--idle') {
  const { measureIdle } = await import('./measure-idle.mjs');
  await measureIdle(process.argv.slice(3), path.join(here, '..', 'build', 'web'));
  process.exit(0);
}

const kb = (bytes) => `${(bytes / 1024).toFixed(1)} KB`;
let code = 0;
for (const name of GAME_FILES.filter((n) => !n.endsWith('.png') && !n.endsWith('.webmanifest'))) {
  const bytes = await readFile(path.join(folder, name));
  const gz = gzipSync(bytes, { level: 9 }).length;
  if (name !== 'carblast.data') {
    code += gz;
  }
  console.log(`${name.padEnd(14)} ${kb(bytes.length).padStart(9)}  gzipped ${kb(gz).padStart(8)}`);
}
console.log(`page without the data, gzipped: ${kb(code)}`);

const server = await startServer(folder);
const browser = await launch();
try {
  const firsts = [];
  for (let i = 0; i < 5; ++i) {
    const page = await browser.newPage();
    await page.goto(pageUrl(server));
    await page.waitForFunction(() => Module.firstFrameShownMs > 0, null, { polling: 5 });
    firsts.push(await page.evaluate(() => Module.firstFrameShownMs));
    await page.close();
  }
  firsts.sort((a, b) => a - b);
  console.log(`page load to first frame: median ${firsts[2].toFixed(0)} ms (${firsts.map((t) => t.toFixed(0)).join(', ')})`);

  const page = await browser.newPage();
  await page.goto(pageUrl(server));
  await page.waitForFunction(() => Module.frames >= 5, null, { polling: 5 });
  const rate = await page.evaluate(
    () =>
      new Promise((resolve) => {
        // From one frame's end to the end of the frame 100 frames later.
        const first = Module.frames;
        let begun = 0;
        const watch = () => {
          const now = performance.now();
          if (begun === 0 && Module.frames > first) {
            begun = now;
            watch.from = Module.frames;
          }
          if (begun !== 0 && Module.frames >= watch.from + 100) {
            resolve({ frames: Module.frames - watch.from, seconds: (now - begun) / 1000 });
            return;
          }
          setTimeout(watch, 1);
        };
        watch();
      }),
  );
  console.log(
    `frame rate: ${rate.frames} frames in ${rate.seconds.toFixed(3)} s = ${(rate.frames / rate.seconds).toFixed(2)} frames per second`,
  );
  await page.close();
} finally {
  await browser.close();
  server.close();
}
