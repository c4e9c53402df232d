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
//   node web/measure.mjs --idle [folder]
//
// the CPU time of the renderer and GPU processes over 10 s with the game idle,
// beside a browser showing about:blank in the same run, as a share of one
// core (utime + stime in /proc of each browser's processes), and the
// renderer's main-thread task time (Performance.getMetrics TaskDuration).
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
  const { readFile: read, readdir } = await import('node:fs/promises');
  const folder = process.argv[3] ?? path.join(here, '..', 'build', 'web');
  const server = await startServer(folder);
  const seconds = 10;
  // CPU seconds (utime + stime) of the processes below `root` whose command
  // line has --type=<type>.
  const TICK = 100; // clock ticks per second on Linux
  const cpuOf = async (root, type) => {
    const table = [];
    for (const pid of (await readdir('/proc')).filter((name) => /^\d+$/.test(name))) {
      try {
        const stat = await read(`/proc/${pid}/stat`, 'utf8');
        const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
        const cmdline = await read(`/proc/${pid}/cmdline`, 'utf8');
        table.push({ pid: Number(pid), ppid: Number(fields[1]), ticks: Number(fields[11]) + Number(fields[12]), cmdline });
      } catch {
        // gone meanwhile
      }
    }
    const below = new Set([root]);
    for (let grew = true; grew;) {
      grew = false;
      for (const p of table) {
        if (!below.has(p.pid) && below.has(p.ppid)) {
          below.add(p.pid);
          grew = true;
        }
      }
    }
    return table.filter((p) => below.has(p.pid) && p.cmdline.includes(`--type=${type}`))
      .reduce((t, p) => t + p.ticks / TICK, 0);
  };
  // One browser each, so that each has its own renderer and GPU process.
  const runs = [];
  for (const [name, url] of [['game', pageUrl(server)], ['about:blank', 'about:blank']]) {
    const launched = await chromium.launchServer({ executablePath: CHROMIUM, headless: true, args: CHROMIUM_ARGS });
    const browser = await chromium.connect(launched.wsEndpoint());
    const page = await browser.newPage({ viewport: { width: 1366, height: 768 } });
    await page.goto(url);
    if (name === 'game') {
      await page.waitForFunction(() => Module.frames >= 20, null, { polling: 50 });
    }
    const session = await page.context().newCDPSession(page);
    await session.send('Performance.enable');
    runs.push({ name, launched, browser, session, pid: launched.process().pid });
  }
  const sample = async (run) => {
    const { metrics } = await run.session.send('Performance.getMetrics');
    return {
      renderer: await cpuOf(run.pid, 'renderer'),
      gpu: await cpuOf(run.pid, 'gpu-process'),
      task: metrics.find((m) => m.name === 'TaskDuration').value,
    };
  };
  const first = await Promise.all(runs.map(sample));
  const began = Date.now();
  await new Promise((resolve) => setTimeout(resolve, seconds * 1000));
  const last = await Promise.all(runs.map(sample));
  const wall = (Date.now() - began) / 1000;
  const share = (a, b) => `${((100 * (b - a)) / wall).toFixed(2)} %`;
  for (let i = 0; i < runs.length; ++i) {
    console.log(`${runs[i].name.padEnd(12)} renderer ${share(first[i].renderer, last[i].renderer).padStart(8)}` +
      `  GPU process ${share(first[i].gpu, last[i].gpu).padStart(8)}` +
      `  renderer main-thread tasks ${share(first[i].task, last[i].task).padStart(8)}  (of one core, ${wall.toFixed(1)} s)`);
  }
  for (const run of runs) {
    await run.browser.close();
    await run.launched.close();
  }
  server.close();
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
