// The three browser engines behind one small page interface, for the tests
// that run in each (main-paths.test.mjs) and for measure.mjs: Chromium
// through Playwright, Firefox through WebDriver BiDi (bidi.mjs), WebKit
// through classic WebDriver (webdriver.mjs). A page offers the part of
// Playwright's Page that play.mjs and pages.mjs use (goto, evaluate,
// waitForFunction, keyboard, mouse, click, locator(...).boundingBox()), so
// their helpers work in every engine; touch() and clipboard() differ.
import assert from 'node:assert/strict';
import { setTimeout as pause } from 'node:timers/promises';

import { chromium } from 'playwright-core';

import { launchFirefox } from './bidi.mjs';
import { CHROMIUM, CHROMIUM_ARGS } from './play.mjs';
import { launchWebKit } from './webdriver.mjs';

export const ENGINES = ['chromium', 'firefox', 'webkit'];

// The engines a run of the tests asks for: CARBLAST_ENGINES (say
// "firefox,webkit"), all three when it is not set.
export function enginesWanted() {
  const wanted = (process.env.CARBLAST_ENGINES ?? ENGINES.join(',')).split(',').filter(Boolean);
  for (const name of wanted) {
    assert.ok(ENGINES.includes(name), `CARBLAST_ENGINES names "${name}", not one of ${ENGINES.join(', ')}`);
  }
  return wanted;
}

// WebDriver's values of the keys that have no character (the rest stand for
// themselves).
const KEY_VALUES = {
  Tab: '\uE004', Enter: '\uE007', Shift: '\uE008', Control: '\uE009', ControlLeft: '\uE009', Escape: '\uE00C',
  Space: ' ', ArrowLeft: '\uE012', ArrowUp: '\uE013', ArrowRight: '\uE014', ArrowDown: '\uE015', Numpad6: '\uE020',
};
const keyValue = (key) => KEY_VALUES[key] ?? key;

// A page function's value as JSON text, so that both protocols carry one
// string whatever the function gives.
const wrapped = (fn) => `async (json) => JSON.stringify({ v: await (${fn})(JSON.parse(json)) })`;

class DriverPage {
  constructor(driver) {
    this.driver = driver;
    this.at = { x: 0, y: 0 };
    const key = (type) => (name) =>
      driver.actions([{ type: 'key', id: 'keyboard', actions: [{ type, value: keyValue(name) }] }]);
    this.keyboard = {
      down: key('keyDown'),
      up: key('keyUp'),
      press: (name) => driver.actions([{ type: 'key', id: 'keyboard', actions: [
        { type: 'keyDown', value: keyValue(name) }, { type: 'keyUp', value: keyValue(name) }] }]),
    };
    this.mouse = {
      move: (x, y, { steps = 1 } = {}) => this.pointer(this.moves(x, y, steps)),
      down: () => this.pointer([{ type: 'pointerDown', button: 0 }]),
      up: () => this.pointer([{ type: 'pointerUp', button: 0 }]),
    };
  }

  get engine() {
    return this.driver.engine;
  }

  moves(x, y, steps) {
    const from = this.at;
    this.at = { x, y };
    return Array.from({ length: steps }, (_, k) => ({
      type: 'pointerMove',
      x: Math.round(from.x + ((x - from.x) * (k + 1)) / steps),
      y: Math.round(from.y + ((y - from.y) * (k + 1)) / steps),
    }));
  }

  pointer(actions) {
    return this.driver.actions([{ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions }]);
  }

  goto(url) {
    return this.driver.goto(url);
  }

  async evaluate(fn, arg) {
    return JSON.parse(await this.driver.call(wrapped(fn), arg)).v;
  }

  // Asks the page every few milliseconds from here, so that the wait sets
  // no timer of its own in the page (the tests count the page's); a page
  // being replaced meanwhile is asked again once the next one answers.
  async waitForFunction(fn, arg, { timeout = 30_000 } = {}) {
    const end = Date.now() + timeout;
    for (;;) {
      if (await this.evaluate(fn, arg).catch(() => false)) {
        return;
      }
      assert.ok(Date.now() < end, `not true within ${timeout} ms: ${fn}`);
      await pause(5); // the poll's interval, not a wait for anything
    }
  }

  locator(selector) {
    return {
      boundingBox: () => this.evaluate((s) => {
        const r = document.querySelector(s).getBoundingClientRect();
        return { x: r.x, y: r.y, width: r.width, height: r.height };
      }, selector),
    };
  }

  async click(selector) {
    const box = await this.locator(selector).boundingBox();
    await this.pointer([...this.moves(box.x + box.width / 2, box.y + box.height / 2, 1),
      { type: 'pointerDown', button: 0 }, { type: 'pointerUp', button: 0 }]);
  }

  // Fingers on the screen, tick by tick: fingers[f][t] is finger f's step at
  // tick t, { down: [x, y] }, { move: [x, y] }, 'up' or null (nothing).
  touch(fingers) {
    const PAUSE = { type: 'pause', duration: 0 };
    // Two actions a step, so that the fingers' ticks stay in line.
    const actionsOf = (step) => {
      if (step === null) {
        return [PAUSE, PAUSE];
      }
      if (step === 'up') {
        return [{ type: 'pointerUp', button: 0 }, PAUSE];
      }
      const [x, y] = step.down ?? step.move;
      const move = { type: 'pointerMove', x: Math.round(x), y: Math.round(y), duration: 0 };
      return [move, step.down ? { type: 'pointerDown', button: 0 } : PAUSE];
    };
    return this.driver.actions(fingers.map((steps, f) => ({
      type: 'pointer',
      id: `finger${f}`,
      parameters: { pointerType: 'touch' },
      actions: steps.flatMap(actionsOf),
    })));
  }

  close() {
    return this.driver.close();
  }
}

// Chromium's pages are Playwright's own; fingers go through its touch input.
async function chromiumTouch(page, fingers) {
  const session = await page.context().newCDPSession(page);
  const on = new Map();
  const ticks = Math.max(...fingers.map((steps) => steps.length));
  for (let t = 0; t < ticks; ++t) {
    let type = 'touchMove';
    fingers.forEach((steps, f) => {
      const step = steps[t] ?? null;
      if (step === 'up') {
        on.delete(f);
        type = 'touchEnd';
      } else if (step !== null) {
        const [x, y] = step.down ?? step.move;
        on.set(f, { x, y, id: f });
        type = step.down ? 'touchStart' : type;
      }
    });
    await session.send('Input.dispatchTouchEvent', { type, touchPoints: [...on.values()] });
  }
  await session.detach();
}

// An engine: { name, newPage({ viewport, hasTouch }), touch(page, fingers),
// close() }.
export async function openEngine(name) {
  if (name === 'chromium') {
    const server = await chromium.launchServer({ executablePath: CHROMIUM, headless: true, args: CHROMIUM_ARGS });
    const browser = await chromium.connect(server.wsEndpoint());
    return {
      name,
      pid: server.process().pid,
      newPage: async ({ viewport, hasTouch = false }) => {
        const context = await browser.newContext({ viewport, hasTouch });
        const page = await context.newPage();
        page.engine = name;
        const close = page.close.bind(page);
        page.close = async () => {
          await close();
          await context.close();
        };
        return page;
      },
      touch: chromiumTouch,
      close: async () => {
        await browser.close();
        await server.close();
      },
    };
  }
  const browser = name === 'firefox' ? await launchFirefox() : await launchWebKit();
  return {
    name,
    pid: browser.pid,
    downloads: browser.downloads,
    newPage: async ({ viewport }) => new DriverPage(await browser.newDriver(viewport)),
    touch: (page, fingers) => page.touch(fingers),
    close: () => browser.close(),
  };
}
