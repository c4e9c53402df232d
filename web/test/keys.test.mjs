// The game page played in Debian's headless Chromium as a laptop player meets
// it: keys, auto-repeat and a mouse, and Esc that ends the game
// (controls.test.mjs: a controller and a phone by touch). Every wait counts
// game frames, never wall time, except where a player waits for a shot.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { GAME_FILES } from '../files.mjs';
import { LAPTOP, openGame, pagesOfFile, using } from './pages.mjs';
import {
  BORDER, BRICK, CAR_BLOCKED_X, CAR_SIZE, CAR_START, FLOOR, at, driveToWall, frames, holdKey, isFloor, region,
  repeatsAndMouse, scoreOf, snapshot, untilScoreChanges, untilShown,
} from './play.mjs';

const pages = pagesOfFile([...GAME_FILES, 'sw.js']);

const onLaptop = async (body) => using(await openGame(pages, { viewport: LAPTOP }), body);

test('on a laptop the keys drive and turn the car, and a Ctrl tap after seconds of auto-repeat fires at once', () => onLaptop(async ({ page, problems }) => {
  const start = await snapshot(page);
  assert.deepEqual(at(start, 0, 1), BORDER, 'the level is drawn in the VGA palette');
  assert.deepEqual(at(start, 13, 1), BRICK);
  const carAtStart = region(start, CAR_START.x, CAR_START.y, CAR_SIZE, CAR_SIZE);
  assert.ok(carAtStart.flat().some((c) => c !== FLOOR.join(',')), 'the car is drawn at its start');

  // Backwards to the wall, then right turns on the arrow and the keypad
  // by turns until the car faces the wall.
  let turns = 0;
  const carEast = await driveToWall(page, (what, count) =>
    holdKey(page, what === 'down' ? 'ArrowDown' : ++turns % 2 ? 'ArrowRight' : 'Numpad6', count));
  const afterTurn = await snapshot(page);
  for (let x = CAR_START.x; x < CAR_BLOCKED_X; ++x) {
    for (let y = CAR_START.y; y < CAR_START.y + CAR_SIZE; ++y) {
      assert.ok(isFloor(at(afterTurn, x, y)), `the car has left cell (${x}, ${y})`);
    }
  }
  assert.ok(turns >= 2, 'the keypad turned the car too');
  assert.notDeepEqual(afterTurn.status, start.status, 'the status line shows the new place');
  assert.deepEqual(region(afterTurn, CAR_BLOCKED_X, CAR_START.y, CAR_SIZE, CAR_SIZE), carEast);

  // Four seconds of auto-repeat and mouse moves, then a Ctrl tap: the shot
  // comes at once, not after the queued repeats and moves.
  const sent = await repeatsAndMouse(page, 'ArrowUp', 4000);
  // Well above the one event a frame that the game takes (40 in 4 s).
  assert.ok(sent.repeats >= 40 && sent.moves >= 80, `${sent.repeats} repeats, ${sent.moves} moves`);
  const before = scoreOf(await snapshot(page));
  await page.keyboard.down('ControlLeft');
  await page.keyboard.up('ControlLeft');
  // Within a second of game time: the shot's frames, not the queue's.
  const delay = await untilScoreChanges(page, before, 10);
  assert.ok(delay !== null, 'the score changed within 10 frames (1 s) of the Ctrl tap');
  const afterShot = await snapshot(page);
  for (let x = CAR_BLOCKED_X + CAR_SIZE; x <= CAR_BLOCKED_X + CAR_SIZE + 2; ++x) {
    for (let y = 1; y <= 5; ++y) {
      assert.ok(!isFloor(at(afterTurn, x, y)), `cell (${x}, ${y}) was wall`);
      assert.ok(isFloor(at(afterShot, x, y)), `cell (${x}, ${y}) was blasted`);
    }
  }
  assert.deepEqual(problems, []);
}));

test('Esc ends the game: the last picture stays, dimmed, nothing runs, and Play again downloads nothing', () => onLaptop(async ({ page, problems }) => {
  const playing = await snapshot(page);
  // Esc: the last picture, with the score, stays, dimmed.
  await page.keyboard.down('Escape');
  await page.waitForFunction(() => Module.ended, null, { polling: 5, timeout: 5_000 });
  await page.keyboard.up('Escape');
  const end = await page.evaluate(() => ({
    code: Module.exitCode,
    dimmed: canvas.classList.contains('ended') && !canvas.hidden,
    message: document.getElementById('ended').innerText,
    focus: document.activeElement.id,
    frames: Module.frames,
  }));
  assert.equal(end.code, 0);
  assert.ok(end.dimmed, 'the last picture stays, dimmed');
  assert.match(end.message, /The game has ended/);
  assert.equal(end.focus, 'again');
  assert.equal(scoreOf(await snapshot(page)), scoreOf(playing), 'the final score is still shown');
  // Twenty of the browser's own frames later, no game frame has come.
  await page.evaluate(() => new Promise((resolve) => {
    let n = 0;
    const tick = () => (++n >= 20 ? resolve() : requestAnimationFrame(tick));
    requestAnimationFrame(tick);
  }));
  assert.equal(await frames(page), end.frames, 'nothing runs once the game has ended');

  // Play again: the offline copy serves every file, nothing is downloaded.
  await page.evaluate(() => navigator.serviceWorker.ready);
  const fromNetwork = [];
  page.on('response', (response) => {
    if (!response.fromServiceWorker() && /carblast\.(js|wasm|data)$/.test(response.url())) {
      fromNetwork.push(response.url());
    }
  });
  await Promise.all([page.waitForEvent('load'), page.click('#again')]);
  await untilShown(page, 2);
  assert.equal(await page.evaluate(() => Module.ended), false, 'starting again gives a new game');
  assert.deepEqual(fromNetwork, [], 'Play again downloads nothing');
  assert.deepEqual(problems, []);
}));
