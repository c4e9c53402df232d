// Runs in the browser: a game recorded in Chromium with keys and one by
// touch, saved from the end screen and replayed by the desktop tool to its
// end line (the same run, two platforms, one result); the watch page reaching
// the recorded end at every speed, pause and step on the right frame, a run
// made on the desktop watched in a fresh browser, and
// refused links with their one sentence. Every wait counts frames or waits on
// a condition, never on wall time.
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { SCREENS, noAxeViolations, pagesOfFile, smallTargets, watchedPage } from './pages.mjs';
import { driveToWall, frames, holdFor, holdKey, untilShown } from './play.mjs';
import { ROOT, linkVectors, runSentences } from './vectors.mjs';

const REPLAY = process.env.CARBLAST_REPLAY ?? path.join(ROOT, 'build', 'dev', 'carblast-replay');

const pages = pagesOfFile();
let folder;
before(() => {
  folder = mkdtempSync(path.join(os.tmpdir(), 'carblast-runs-'));
});
after(() => {
  rmSync(folder, { recursive: true, force: true });
});

async function open(screen, fragment = '') {
  const context = await pages.browser.newContext({ ...SCREENS[screen], acceptDownloads: true });
  const problems = [];
  const page = await watchedPage(context, problems);
  await page.goto(`${pages.base}carblast.html${fragment}`);
  return { context, page, problems };
}

// The desktop tool on a run (a file, or a link on standard input): its exit
// code and what it said.
function replay(args, input) {
  const r = spawnSync(REPLAY, ['--data', ROOT, ...args], { input, encoding: 'utf8' });
  return { code: r.status, said: r.stdout + r.stderr };
}

// After the game ended: the end screen's link and the saved file, both
// replayed by the desktop tool to the recorded end.
async function saveAndReplay(page, name) {
  await page.waitForFunction(() => document.body.dataset.runLink === 'ready', null, { timeout: 10_000 });
  const link = await page.getByRole('textbox', { name: 'Run link' }).inputValue();
  assert.match(link, /carblast\.html#run=[A-Za-z0-9_-]+$/);
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#run-save')]);
  const file = path.join(folder, `${name}.run`);
  await download.saveAs(file);
  const bytes = readFileSync(file);
  assert.equal(bytes.subarray(0, 15).toString(), 'carblast run 1\n');
  assert.ok(bytes.equals(Buffer.from(await page.evaluate(() => Array.from(Module.runBytes)))));
  for (const [args, input] of [[['--run', file]], [['--run', '-'], link]]) {
    const { code, said } = replay(args, input);
    assert.equal(code, 0, `${name}: ${said}`);
    assert.match(said, /"ended_by":"end"/);
  }
  return { file, link };
}

async function endWithEsc(page) {
  await page.keyboard.down('Escape');
  await page.waitForFunction(() => Module.ended, null, { polling: 5, timeout: 5_000 });
  await page.keyboard.up('Escape');
}

let keysRun;

test('a run recorded with keys replays on the desktop to its end line', async () => {
  const { context, page, problems } = await open('laptop 1366 × 768');
  try {
    await untilShown(page, 2);
    await driveToWall(page, (what, count) => holdKey(page, what === 'down' ? 'ArrowDown' : 'ArrowRight', count));
    await holdKey(page, 'Control', 2);
    await untilShown(page, (await frames(page)) + 8);
    for (const [key, count] of [['ArrowLeft', 3], ['ArrowUp', 7], ['ArrowRight', 1], ['ArrowUp', 4]]) {
      await holdKey(page, key, count);
    }
    await holdKey(page, 'Control', 1);
    await endWithEsc(page);
    keysRun = await saveAndReplay(page, 'keys');
    await noAxeViolations(page, 'the end screen with its run');
    await context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: pages.base });
    await page.click('#run-share');
    await page.waitForFunction(() => document.getElementById('run-said').textContent !== '');
    assert.equal(await page.evaluate(() => navigator.clipboard.readText()), keysRun.link);
    await page.click('#run-watch');
    // The page loads anew: Module is there only once its script ran.
    await page.waitForFunction(() => window.Module?.watchFrame !== undefined, null, { timeout: 20_000 });
    assert.equal(await page.evaluate(() => location.href), keysRun.link);
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
});

// One finger through the browser's touch input.
async function finger(page, context) {
  const session = await context.newCDPSession(page);
  const touch = (type, point) => session.send('Input.dispatchTouchEvent', { type, touchPoints: point ? [point] : [] });
  const centre = async (selector) => {
    const b = await page.locator(selector).boundingBox();
    return { x: b.x + b.width / 2, y: b.y + b.height / 2, id: 1 };
  };
  return async (selector, count) => {
    const point = await centre(selector);
    return holdFor(page, () => touch('touchStart', point), () => touch('touchEnd', point), count);
  };
}

test('a run recorded by touch replays on the desktop to its end line', async () => {
  const { context, page, problems } = await open('phone portrait');
  try {
    await untilShown(page, 2);
    const hold = await finger(page, context);
    await driveToWall(page, (what, count) => hold(what === 'down' ? '#pad-down' : '#pad-right', count));
    await hold('#fire', 2);
    await untilShown(page, (await frames(page)) + 8);
    await hold('#pad-up', 5);
    await page.tap('#quit');
    await page.tap('#quit-yes');
    await page.waitForFunction(() => Module.ended, null, { polling: 5, timeout: 5_000 });
    await saveAndReplay(page, 'touch');
    assert.deepEqual(await smallTargets(page), []);
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
});

async function watch(screen, link) {
  const opened = await open(screen, link.slice(link.indexOf('#')));
  await opened.page.waitForFunction(() => Module.watchFrame !== undefined, null, { timeout: 20_000 });
  return opened;
}

const ended = (page) =>
  page.waitForFunction(() => document.getElementById('watch-end').dataset.ended, null, { polling: 20, timeout: 60_000 })
    .then(() => page.textContent('#watch-end'));

test('the watch page reaches the recorded end at every speed', async () => {
  assert.ok(keysRun, 'the keys test recorded a run');
  const { context, page, problems } = await watch('laptop 1366 × 768', keysRun.link);
  try {
    const total = readFileSync(keysRun.file, 'latin1').match(/\nframes (\d+)\n/)[1];
    for (const speed of ['×½', '×1', '×2', '×4', '×8']) {
      await page.getByRole('button', { name: new RegExp(`^${speed},`) }).click();
      await page.click('#watch-restart');
      await page.waitForFunction(() => !document.getElementById('watch-end').dataset.ended);
      assert.equal(await ended(page), 'The run ended as recorded.', speed);
      assert.match(await page.textContent('#watch-where'), new RegExp(`^Frame ${total} of ${total} `));
    }
    await noAxeViolations(page, 'the watch page at its end');
    // An ordinary game on the run's level: the same level bytes, as a level link.
    await page.click('#watch-play');
    await page.waitForFunction(() => location.hash.startsWith('#level=') && window.Module?.frames > 2 && Module.levelFromLink,
      null, { timeout: 20_000 });
    assert.ok(await page.locator('#watch').isHidden());
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
});

// The frame the bar says, and the frames the game has played.
const where = (page) => page.evaluate(() => ({
  bar: Number(/^Frame (\d+)/.exec(document.getElementById('watch-where').textContent)[1]),
  played: Module.watchFrame,
  frames: Module.frames,
}));

test('pause holds the frame, and a step goes one frame forward, by button and by key', async () => {
  const { context, page, problems } = await watch('phone landscape', keysRun.link);
  try {
    assert.deepEqual(await smallTargets(page), []);
    await page.waitForFunction(() => Module.watchFrame >= 3);
    await page.keyboard.press('Space');
    const paused = await where(page);
    // Thirty pictures of the browser's own later, nothing has moved.
    await page.evaluate(() => new Promise((resolve) => {
      let n = 0;
      const tick = () => (++n >= 30 ? resolve() : requestAnimationFrame(tick));
      requestAnimationFrame(tick);
    }));
    const still = await where(page);
    assert.deepEqual(still, paused);
    assert.equal(still.bar, still.played);
    await page.keyboard.press('ArrowRight');
    await page.waitForFunction((n) => Module.watchFrame === n, still.played + 1);
    await page.tap('#watch-step');
    await page.waitForFunction((n) => Module.watchFrame === n, still.played + 2);
    const stepped = await where(page);
    assert.deepEqual(stepped, { bar: still.bar + 2, played: still.played + 2, frames: still.frames + 2 });
    await page.tap('#watch-pause');
    assert.equal(await ended(page), 'The run ended as recorded.');
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
});

// The receiver's side of a run made on the desktop (carblast-replay
// --record): its link opened in a fresh browser on a phone is watched to the
// end the desktop recorded.
test('a run made on the desktop, sent as a link, ends as recorded in a fresh browser', async () => {
  const link = execFileSync(path.join(ROOT, 'build', 'dev', 'carblast-check'),
    ['link', path.join(ROOT, 'tools', 'screenshot.run')], { encoding: 'utf8' }).trim();
  const { context, page, problems } = await watch('phone portrait', link);
  try {
    await page.getByRole('button', { name: /^×8,/ }).click();
    assert.equal(await ended(page), 'The run ended as recorded.');
    assert.match(await page.textContent('#watch-where'), /^Frame 198 of 198 /);
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
});

test('a run that does not reach its end line says which field differs', async () => {
  const text = readFileSync(keysRun.file, 'latin1').replace(/\nend score (\d+)/, (_, s) => `\nend score ${Number(s) + 1}`);
  const other = path.join(folder, 'other.run');
  writeFileSync(other, text, 'latin1');
  const link = execFileSync(path.join(ROOT, 'build', 'dev', 'carblast-check'), ['link', other], { encoding: 'utf8' }).trim();
  const { context, page } = await watch('laptop 1366 × 768', link);
  try {
    await page.getByRole('button', { name: /^×8,/ }).click();
    assert.match(await ended(page), /^The run did not end as recorded: score is \d+ where the run says \d+\.$/);
  } finally {
    await context.close();
  }
});

test('a refused run link or run shows its one sentence', async () => {
  const notARun = execFileSync(path.join(ROOT, 'build', 'dev', 'carblast-check'),
    ['link', path.join(ROOT, 'dat', 'map', 'lev1.dat')], { encoding: 'utf8' }).trim();
  const linkSaid = linkVectors().runSentences;
  // The first two the page refuses as links; the last, a whole link of no
  // run, the game's own reader refuses.
  for (const [fragment, sentence] of [
    ['#run=abc!def', linkSaid.base64],
    ['#run=aGVsbG8sIGxldmVs', linkSaid.deflate],
    [`#run=${notARun.slice(notARun.indexOf('#level=') + 7)}`, runSentences().RUN_NOT_A_RUN],
  ]) {
    const { context, page, problems } = await open('laptop 1366 × 768', fragment);
    try {
      await page.waitForSelector('#run-refused');
      assert.equal(await page.textContent('#run-refused p'), sentence);
      assert.ok(await page.locator('#canvas').isHidden());
      // No end screen under it (its box is empty while the canvas is
      // hidden, but it would be announced and take the focus).
      assert.deepEqual(await page.evaluate(() => [document.getElementById('ended').hidden, document.activeElement.id]),
        [true, 'play-shipped']);
      await noAxeViolations(page, `a refused run (${fragment.slice(0, 20)})`);
      assert.deepEqual(problems, []);
    } finally {
      await context.close();
    }
  }
});
