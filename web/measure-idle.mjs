// What an idle game page costs in each browser engine, beside about:blank
// in the same run (measure.mjs --idle calls this):
//
//   node web/measure.mjs --idle [folder] [--engines=chromium,firefox,webkit] [--seconds=10]
//
// For each engine two browsers run side by side, one showing the game with
// no input, one showing about:blank. For each: the CPU time (utime + stime
// in /proc) of the page's content process (Chromium's renderer, Firefox's
// tab process, WebKit's web process) and of all the browser's processes, as
// a share of one core, and the page's timer and frame callbacks a second
// (setTimeout, setInterval, requestAnimationFrame, counted in the page).
import { readFile, readdir } from 'node:fs/promises';
import { setTimeout as pause } from 'node:timers/promises';

import { pageUrl, startServer } from './serve-http.mjs';
import { ENGINES, openEngine } from './test/engines.mjs';

const TICK = 100; // clock ticks per second on Linux

// What marks an engine's content process in its command line.
const CONTENT = {
  chromium: /--type=renderer/,
  firefox: /-contentproc.*\btab\b/,
  webkit: /WebKitWebProcess/,
};

// Every process: { pid, ppid, ticks, cmdline }.
async function processes() {
  const table = [];
  for (const pid of (await readdir('/proc')).filter((name) => /^\d+$/.test(name))) {
    try {
      const stat = await readFile(`/proc/${pid}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      const cmdline = (await readFile(`/proc/${pid}/cmdline`, 'utf8')).replaceAll('\0', ' ');
      table.push({ pid: Number(pid), ppid: Number(fields[1]), ticks: Number(fields[11]) + Number(fields[12]), cmdline });
    } catch {
      // gone meanwhile
    }
  }
  return table;
}

// CPU seconds of root's processes: { content, all }.
async function cpuOf(root, engine) {
  const table = await processes();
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
  const mine = table.filter((p) => below.has(p.pid));
  const sum = (list) => list.reduce((t, p) => t + p.ticks / TICK, 0);
  return { content: sum(mine.filter((p) => CONTENT[engine].test(p.cmdline))), all: sum(mine) };
}

// Counts the page's timer and frame callbacks from now on.
function countCallbacks() {
  const count = { timers: 0, frames: 0 };
  for (const [name, kind] of [['setTimeout', 'timers'], ['setInterval', 'timers'], ['requestAnimationFrame', 'frames']]) {
    const original = window[name];
    window[name] = function counted(...args) {
      ++count[kind];
      return original.apply(window, args);
    };
  }
  window.idleCount = count;
}

async function measureEngine(name, gameUrl, seconds) {
  const runs = [];
  try {
    for (const [what, url] of [['game', gameUrl], ['about:blank', 'about:blank']]) {
      const engine = await openEngine(name);
      const page = await engine.newPage({ viewport: { width: 1366, height: 768 } });
      runs.push({ what, engine, page });
      await page.goto(url);
      if (what === 'game') {
        await page.waitForFunction(() => window.Module?.frames >= 20, null, { timeout: 60_000 });
      }
      await page.evaluate(countCallbacks);
    }
    // Start-up work (caches, the offline copy) settles first.
    await pause(2000);
    const first = await Promise.all(runs.map((run) => cpuOf(run.engine.pid, name)));
    const began = Date.now();
    await pause(seconds * 1000);
    const last = await Promise.all(runs.map((run) => cpuOf(run.engine.pid, name)));
    const wall = (Date.now() - began) / 1000;
    const counts = await Promise.all(runs.map((run) => run.page.evaluate(() => window.idleCount)));
    const share = (key, i) => (100 * (last[i][key] - first[i][key])) / wall;
    const rows = runs.map((run, i) => ({ what: run.what, content: share('content', i), all: share('all', i), counts: counts[i] }));
    for (const row of rows) {
      console.log(`${name.padEnd(9)} ${row.what.padEnd(12)} content process ${row.content.toFixed(2).padStart(6)} %` +
        `  all its processes ${row.all.toFixed(2).padStart(6)} %` +
        `  timers ${(row.counts.timers / wall).toFixed(1).padStart(6)}/s  frames ${(row.counts.frames / wall).toFixed(1).padStart(5)}/s`);
    }
    console.log(`${name.padEnd(9)} the game above about:blank: content process ${(rows[0].content - rows[1].content).toFixed(2)} points,` +
      ` all ${(rows[0].all - rows[1].all).toFixed(2)} points (${wall.toFixed(1)} s)`);
  } finally {
    for (const run of runs) {
      await run.engine.close();
    }
  }
}

export async function measureIdle(args, defaultFolder) {
  const option = (key, fallback) => args.find((a) => a.startsWith(`--${key}=`))?.slice(key.length + 3) ?? fallback;
  const folder = args.find((a) => !a.startsWith('--')) ?? defaultFolder;
  const seconds = Number(option('seconds', '10'));
  const server = await startServer(folder);
  try {
    for (const name of option('engines', ENGINES.join(',')).split(',')) {
      await measureEngine(name, pageUrl(server), seconds);
    }
  } finally {
    server.close();
  }
}
