// The browser build played in Debian's headless Chromium with a controller
// and on a phone by touch in portrait and landscape. Every wait counts game
// frames, never wall time, except where a player waits for a shot.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { GAME_FILES } from '../files.mjs';
import { LAPTOP, noAxeViolations, openGame, pagesOfFile } from './pages.mjs';
import {
  CAR_BLOCKED_X, CAR_START, at, driveToWall, frames, holdFor, isFloor, scoreOf, snapshot, untilScoreChanges,
  untilShown,
} from './play.mjs';

const pages = pagesOfFile(GAME_FILES);

const open = (options, init) => openGame(pages, options, init);

test('a controller drives, fires on release and ends the game with Start', async () => {
  // A scripted standard controller: scriptedPad.pressed holds button numbers.
  const init = () => {
    const buttons = () => Array.from({ length: 17 }, (_, i) => {
      const pressed = window.scriptedPad.pressed.includes(i);
      return { pressed, touched: pressed, value: pressed ? 1 : 0 };
    });
    window.scriptedPad = { pressed: [], connected: true };
    navigator.getGamepads = () => [window.scriptedPad.connected ? {
      id: 'scripted', index: 0, connected: true, mapping: 'standard', timestamp: performance.now(),
      axes: [0, 0, 0, 0], buttons: buttons(),
    } : null, null, null, null];
  };
  const { context, page, problems } = await open({ viewport: LAPTOP }, init);
  try {
    const hold = (button) => async (count) => holdFor(page,
      () => page.evaluate((b) => window.scriptedPad.pressed.push(b), button),
      () => page.evaluate(() => { window.scriptedPad.pressed = []; }), count);
    const start = await snapshot(page);
    await driveToWall(page, (what, count) => hold(what === 'down' ? 13 : 15)(count));
    const facing = await snapshot(page);
    assert.notDeepEqual(facing.status, start.status, 'the D-pad moved the car');
    for (let x = CAR_START.x; x < CAR_BLOCKED_X; ++x) {
      assert.ok(isFloor(at(facing, x, 1)), `the car has left cell (${x}, 1)`);
    }

    // Button A: pressing does nothing yet, releasing fires.
    await hold(0)(3);
    assert.ok((await untilScoreChanges(page, scoreOf(facing), 10)) !== null, 'releasing A fired');

    // Unplugged while Down is held: the car stops.
    await page.evaluate(() => window.scriptedPad.pressed.push(13));
    const rolling = await frames(page);
    await untilShown(page, rolling + 2);
    await page.evaluate(() => { window.scriptedPad.connected = false; });
    const unplugged = await frames(page);
    await untilShown(page, unplugged + 2);
    const stopped = await snapshot(page);
    await untilShown(page, unplugged + 6);
    assert.deepEqual((await snapshot(page)).status, stopped.status, 'unplugging released Down');

    await page.evaluate(() => { window.scriptedPad.pressed = [9]; window.scriptedPad.connected = true; });
    await page.waitForFunction(() => Module.ended, null, { polling: 5, timeout: 5_000 });
    assert.equal(await page.evaluate(() => Module.exitCode), 0);
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
});

// Touches through the browser's touch input, several fingers at once.
class Fingers {
  constructor(session) {
    this.session = session;
    this.points = new Map();
  }

  async send(type) {
    const touchPoints = [...this.points].map(([id, p]) => ({ id, x: p.x, y: p.y }));
    await this.session.send('Input.dispatchTouchEvent', { type, touchPoints });
  }

  async down(id, point) {
    this.points.set(id, point);
    await this.send('touchStart');
  }

  async move(id, point) {
    this.points.set(id, point);
    await this.send('touchMove');
  }

  // This Chromium lifts the fingers that a touchEnd lists.
  async up(id) {
    const point = this.points.get(id);
    this.points.delete(id);
    await this.session.send('Input.dispatchTouchEvent', {
      type: 'touchEnd', touchPoints: [{ id, x: point.x, y: point.y }],
    });
  }
}

const middle = (box) => ({ x: box.x + box.width / 2, y: box.y + box.height / 2 });

for (const [name, viewport] of [['portrait', { width: 390, height: 844 }],
  ['landscape', { width: 844, height: 390 }]]) {
  test(`a phone in ${name}, by touch only`, async () => {
    const { context, page, problems } = await open({ viewport, hasTouch: true, isMobile: true });
    try {
      const box = async (selector) => page.locator(selector).boundingBox();
      const picture = await box('#canvas');
      const pad = await box('#pad');
      const fire = await box('#fire');
      assert.ok(pad && fire, 'the touch controls show');
      if (name === 'portrait') {
        assert.ok(picture.width >= 0.9 * viewport.width, `picture ${picture.width} px wide`);
        assert.ok(pad.y >= picture.y + picture.height && fire.y >= picture.y + picture.height,
          'the controls are below the picture');
      } else {
        assert.ok(pad.x + pad.width <= picture.x && fire.x >= picture.x + picture.width,
          'the controls are beside the picture');
      }
      for (const part of [picture, pad, fire]) {
        assert.ok(part.y + part.height <= viewport.height, 'the picture and controls fit the screen');
      }
      await noAxeViolations(page, `the phone in ${name}`);

      const fingers = new Fingers(await context.newCDPSession(page));
      const arrow = {
        up: middle(await box('#pad-up')), down: middle(await box('#pad-down')),
        right: middle(await box('#pad-right')), left: middle(await box('#pad-left')),
      };
      const start = await snapshot(page);
      // Down held for 1.2 s, the finger sliding in from Up (a moment of Up
      // drives west a little at most; Down then drives to the wall).
      await holdFor(page, async () => {
        await fingers.down(1, arrow.up);
        await fingers.move(1, arrow.down);
      }, () => fingers.up(1), 12);
      await driveToWall(page, async (what, count) => (what === 'down' ? frames(page)
        : holdFor(page, () => fingers.down(1, arrow[what]), () => fingers.up(1), count)));
      const facing = await snapshot(page);
      assert.notDeepEqual(facing.status, start.status, 'the pad moved the car');
      assert.ok(isFloor(at(facing, CAR_START.x, 1)), 'the car has left its start');

      // One finger holds Up against the wall while another taps Fire.
      await fingers.down(1, arrow.up);
      await fingers.down(2, middle(fire));
      await untilShown(page, (await frames(page)) + 2);
      await fingers.up(2);
      const delay = await untilScoreChanges(page, scoreOf(facing), 10);
      await fingers.up(1);
      assert.ok(delay !== null, 'lifting Fire fired');

      // Quit asks first.
      await page.tap('#quit');
      await page.tap('#quit-no');
      const still = await frames(page);
      await untilShown(page, still + 3);
      assert.equal(await page.evaluate(() => Module.ended), false, 'Keep playing keeps playing');
      await page.tap('#quit');
      await page.tap('#quit-yes');
      await page.waitForFunction(() => Module.ended, null, { polling: 5, timeout: 5_000 });
      const scroll = await page.evaluate(() => [window.scrollX, window.scrollY, visualViewport.scale]);
      assert.deepEqual(scroll, [0, 0, 1], 'the touches neither scrolled nor zoomed');
      assert.deepEqual(problems, []);
    } finally {
      await context.close();
    }
  });
}
