// What the browser tests share: Debian's Chromium on the build folder, a
// context with its page's errors collected, the game page or the workshop
// opened in one, axe-core's verdict, and the sizes of the screens the pages
// were tried at.
import assert from 'node:assert/strict';
import { stat } from 'node:fs/promises';
import { createRequire } from 'node:module';
import path from 'node:path';
import { after, before } from 'node:test';
import { setTimeout as pause } from 'node:timers/promises';

import { chromium } from 'playwright-core';

import { ALL_FILES } from '../files.mjs';
import { pageUrl, startServer } from '../serve-http.mjs';
import { CHROMIUM, CHROMIUM_ARGS, MAP_H, MAP_W, untilShown } from './play.mjs';
import { ROOT } from './vectors.mjs';

export const BUILD = path.join(ROOT, 'build', 'web');
const axePath = createRequire(import.meta.url).resolve('axe-core/axe.min.js');

export const SCREENS = {
  'phone portrait': { viewport: { width: 390, height: 844 }, isMobile: true, hasTouch: true },
  'phone landscape': { viewport: { width: 844, height: 390 }, isMobile: true, hasTouch: true },
  tablet: { viewport: { width: 768, height: 1024 }, isMobile: true, hasTouch: true },
  'laptop 1366 × 768': { viewport: { width: 1366, height: 768 } },
  'desktop 1920 × 1080': { viewport: { width: 1920, height: 1080 } },
};

// The window the game page's laptop tests use.
export const LAPTOP = SCREENS['laptop 1366 × 768'].viewport;

// Fails, naming the first one missing, unless the build folder holds every
// file of names.
export async function needBuilt(names = ALL_FILES) {
  for (const name of names) {
    await stat(path.join(BUILD, name)).catch(() => {
      throw new Error(`${path.join(BUILD, name)} is missing: build it with "make web"`);
    });
  }
}

// The server and the browser for one test file, once the build holds the
// files of needs; close() ends both.
export async function startPages(needs = ALL_FILES) {
  await needBuilt(needs);
  const server = await startServer(BUILD);
  const browser = await chromium.launch({ executablePath: CHROMIUM, headless: true, args: CHROMIUM_ARGS });
  return {
    base: pageUrl(server),
    browser,
    close: async () => {
      await browser.close();
      await new Promise((resolve) => server.close(resolve));
    },
  };
}

// The server and the browser of the test file that calls this at its top:
// started before its tests (once the build holds the files of needs), closed
// after them. base and browser are there from then on.
export function pagesOfFile(needs = ALL_FILES) {
  const pages = {};
  before(async () => {
    Object.assign(pages, await startPages(needs));
  });
  after(async () => {
    await pages.close?.();
  });
  return pages;
}

// Sends page's errors, its console's errors and any dialog (dismissed) to
// problems.
export function watch(page, problems) {
  page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
  page.on('console', (message) => {
    if (message.type() === 'error') {
      problems.push(`console error: ${message.text()}`);
    }
  });
  page.on('dialog', (dialog) => {
    problems.push(`a dialog opened: ${dialog.message()}`);
    dialog.dismiss();
  });
  return page;
}

// A new page in context whose errors go to problems.
export async function watchedPage(context, problems) {
  return watch(await context.newPage(), problems);
}

// A fresh context (options as browser.newContext takes them; init, when
// given, runs in each page before the page's own scripts) with the game page
// open and its first frames shown: { context, page, problems }.
export async function openGame(pages, options, init) {
  const context = await pages.browser.newContext(options);
  if (init) {
    await context.addInitScript(init);
  }
  const problems = [];
  const page = await watchedPage(context, problems);
  await page.goto(pages.base);
  await untilShown(page, 2);
  return { context, page, problems };
}

// Runs body on what openGame() or the like opened and closes its context
// however body ends.
export async function using(opened, body) {
  try {
    return await body(opened);
  } finally {
    await opened.context.close();
  }
}

export async function openWorkshop(page, base, fragment = '') {
  await page.goto(`${base}editor.html${fragment}`);
  await page.waitForFunction(() => document.body.dataset.ready === 'true', null, { timeout: 20_000 });
}

// The grid as the game reads it, from the workshop's own document.
export const workshopCells = (page) => page.evaluate(() => import('./doc.mjs').then((m) => m.cells()));

// The page point in the middle of the workshop grid's cell (x, y).
export async function gridPoint(page, x, y) {
  const box = await page.locator('#grid').boundingBox();
  return { x: box.x + ((x + 0.5) * box.width) / MAP_W, y: box.y + ((y + 0.5) * box.height) / MAP_H };
}

export async function noAxeViolations(page, where) {
  if (!(await page.evaluate(() => Boolean(window.axe)))) {
    await page.addScriptTag({ path: axePath });
  }
  const violations = await page.evaluate(async () => {
    const result = await window.axe.run(document);
    return result.violations.map((v) => `${v.id} (${v.impact}): ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`);
  });
  assert.deepEqual(violations, [], `axe-core in ${where}`);
}

// Every visible control smaller than 44 x 44 CSS pixels, as "name w x h". A
// check box counts by its label, which takes the taps.
export function smallTargets(page) {
  return page.evaluate(() => {
    const small = [];
    for (const e of document.querySelectorAll('button, a, input, summary, select')) {
      const target = e.type === 'checkbox' ? e.closest('label') ?? e : e;
      const b = target.getBoundingClientRect();
      if (e.type !== 'file' && b.width > 0 && e.checkVisibility() && (b.width < 44 || b.height < 44)) {
        small.push(`${e.id || e.textContent.trim().slice(0, 20)} ${Math.round(b.width)} x ${Math.round(b.height)}`);
      }
    }
    return small;
  });
}

// The box of selector's element, rounded.
export const boxOf = async (page, selector) => page.locator(selector).boundingBox();

// Resolves once fn (which may be async) is true in the page, failing after
// timeout ms. page.waitForFunction would take the promise an async fn gives
// for a true value, so the loop asks the page itself; the pause between two
// questions is the poll's interval, not a wait for anything.
export async function untilTrue(page, fn, arg, timeout = 10_000) {
  const end = Date.now() + timeout;
  while (!(await page.evaluate(fn, arg))) {
    assert.ok(Date.now() < end, `not true within ${timeout} ms: ${fn}`);
    await pause(50);
  }
}
