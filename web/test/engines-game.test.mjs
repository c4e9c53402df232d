// The game page's main paths in every engine (Chromium, Firefox, WebKit; the
// rest of its tests run in Chromium alone): it loads and draws the level in
// the game's palette, an idle game wakes the page about twice a frame, keys
// drive, turn and fire, Esc ends the game, and the end screen saves, shares
// and watches the run, which ends as recorded; a run whose end line differs
// says so, and a level link plays its level; the focus rings are the same.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import { deflateRawSync } from 'node:zlib';

import { base64url, levelText, linkOf } from './editing.mjs';
import { allowClipboard, clipboardText, inEveryEngine, recordHandingOver } from './every-engine.mjs';
import { LAPTOP } from './pages.mjs';
import {
  BORDER, BRICK, CAR_SIZE, CAR_START, FLOOR, at, driveToWall, frames, holdKey, region, scoreOf, snapshot,
  untilScoreChanges, untilShown,
} from './play.mjs';
import { ROOT } from './vectors.mjs';

const SHIPPED = readFileSync(path.join(ROOT, 'dat', 'map', 'lev1.dat'), 'utf8').trimEnd().split(/[\n,]/).map(Number);

// Today's page sets about 10 timers a game frame while nothing happens: a
// wake-up every 10 ms.
const IDLE_TIMERS_A_FRAME = 4;

const ended = (page) => page.waitForFunction(() => document.getElementById('watch-end').dataset.ended, null,
  { timeout: 60_000 }).then(() => page.evaluate(() => document.getElementById('watch-end').textContent));

const focusRing = (page) => page.evaluate(() => ({
  focused: document.activeElement.id,
  ringed: document.activeElement.matches(':focus-visible'),
}));

async function watchAtTopSpeed(page) {
  await page.waitForFunction(() => window.Module?.watchFrame !== undefined, null, { timeout: 20_000 });
  await page.click('[data-speed="16"]');
  return ended(page);
}

// The timers the page sets in 10 game frames with no input.
async function idleTimers(page) {
  const counted = await page.evaluate(() => {
    window.timers = 0;
    const original = window.setTimeout;
    window.setTimeout = (...args) => {
      // WebKit's WebDriver sets one of its script timeout (two minutes)
      // for each script it runs: not the page's.
      window.timers += args[1] < 60_000 ? 1 : 0;
      return original.apply(window, args);
    };
    return Module.frames;
  });
  await untilShown(page, counted + 10);
  return page.evaluate(() => window.timers);
}

// The ended game's Save run and Share this run: what they handed over, the
// run, its link and what the page said.
async function endScreen(page) {
  await page.evaluate(recordHandingOver);
  await allowClipboard(page);
  await page.click('#run-save');
  await page.click('#run-share');
  await page.waitForFunction(() => window.handedOver.length === 1 && document.getElementById('run-said').textContent);
  const end = await page.evaluate(() => ({
    file: window.handedOver[0],
    bytes: Array.from(Module.runBytes),
    link: document.getElementById('run-link').value,
    said: document.getElementById('run-said').textContent,
    copies: window.copies,
  }));
  assert.equal(end.file.name, 'carblast.run');
  assert.deepEqual(end.file.bytes, end.bytes, 'Save run hands over the run');
  assert.deepEqual(end.copies, [{ name: 'writeText', inClick: true }]);
  assert.equal(end.said, 'The run link is copied.');
  assert.ok([null, end.link].includes(await clipboardText(page)), 'the run link is on the clipboard');
  return end;
}

inEveryEngine('the game page', (pages) => {
  let run = null;

  test('loads, draws, idles, drives, fires and ends; the end screen saves, shares and watches the run', async () => {
    const page = await pages.engine.newPage({ viewport: LAPTOP });
    try {
      await page.goto(pages.base);
      await untilShown(page, 2);
      const start = await snapshot(page);
      assert.deepEqual(at(start, 0, 1), BORDER, 'the level is drawn in the VGA palette');
      assert.deepEqual(at(start, 13, 1), BRICK);
      assert.ok(region(start, CAR_START.x, CAR_START.y, CAR_SIZE, CAR_SIZE).flat().some((c) => c !== FLOOR.join(',')),
        'the car is drawn at its start');
      assert.deepEqual(await focusRing(page), { focused: 'canvas', ringed: false }, 'the picture has the keys, unringed');

      const timers = await idleTimers(page);
      assert.ok(timers <= 10 * IDLE_TIMERS_A_FRAME, `${timers} timers in 10 idle frames`);

      await driveToWall(page, (what, count) => holdKey(page, what === 'down' ? 'ArrowDown' : 'ArrowRight', count));
      const before = scoreOf(await snapshot(page));
      await holdKey(page, 'Control', 1);
      assert.ok(await untilScoreChanges(page, before, 10), 'a Ctrl tap fires at the wall');

      await page.keyboard.down('Escape');
      await page.waitForFunction(() => Module.ended, null, { timeout: 5_000 });
      await page.keyboard.up('Escape');
      assert.deepEqual(await page.evaluate(() => [Module.exitCode, document.activeElement.id]), [0, 'again']);
      await page.waitForFunction(() => document.body.dataset.runLink === 'ready', null, { timeout: 10_000 });

      run = await endScreen(page);

      await page.click('#run-watch');
      assert.equal(await watchAtTopSpeed(page), 'The run ended as recorded.');
    } finally {
      await page.close();
    }
  });

  test('a run whose end line differs says which field; a level link plays its level; a refused one rings its button', async () => {
    assert.ok(run, 'the first test recorded a run');
    const text = Buffer.from(run.bytes).toString('latin1').replace(/\nend score (\d+)/, (_, s) => `\nend score ${Number(s) + 1}`);
    const page = await pages.engine.newPage({ viewport: LAPTOP });
    try {
      await page.goto(`${pages.base}carblast.html#run=${base64url(deflateRawSync(Buffer.from(text, 'latin1')))}`);
      assert.match(await watchAtTopSpeed(page), /^The run did not end as recorded: score is \d+ where the run says \d+\.$/);

      const level = SHIPPED.map((v, k) => (k === 22 * 80 + 35 ? 14 : v));
      await page.goto('about:blank');
      await page.goto(linkOf(pages.base, levelText(level)));
      await untilShown(page, 3);
      assert.deepEqual(at(await snapshot(page), 35, 22), [255, 255, 85], 'the link\'s yellow cell is drawn');
      assert.ok(await frames(page) >= 3);

      await page.goto('about:blank');
      await page.goto(`${pages.base}carblast.html#level=abc!def`);
      await page.waitForFunction(() => document.getElementById('level-refused') !== null);
      assert.deepEqual(await focusRing(page), { focused: 'play-shipped', ringed: true }, 'the page shows where it put the focus');
    } finally {
      await page.close();
    }
  });
});
