// What the browser tests share: Debian's Chromium on the build folder, a
// context with its page's errors collected, axe-core's verdict, and the
// sizes of the screens the pages were tried at.
import assert from 'node:assert/strict';
import { stat } from 'node:fs/promises';
import { createRequire } from 'node:module';
import path from 'node:path';

import { chromium } from 'playwright-core';

import { ALL_FILES } from '../files.mjs';
import { pageUrl, startServer } from '../serve-http.mjs';
import { CHROMIUM, CHROMIUM_ARGS } from './play.mjs';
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

// The server and the browser for one test file; close() ends both.
export async function startPages() {
  for (const name of ALL_FILES) {
    await stat(path.join(BUILD, name)).catch(() => {
      throw new Error(`${path.join(BUILD, name)} is missing: build it with "make web"`);
    });
  }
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

// A new page in context whose errors go to problems.
export async function watchedPage(context, problems) {
  const page = await context.newPage();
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

export async function openWorkshop(page, base, fragment = '') {
  await page.goto(`${base}editor.html${fragment}`);
  await page.waitForFunction(() => document.body.dataset.ready === 'true', null, { timeout: 20_000 });
}

// The grid as the game reads it, from the workshop's own document.
export const workshopCells = (page) => page.evaluate(() => import('./doc.mjs').then((m) => m.cells()));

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

// Resolves once fn (which may be async) is true in the page, checking every
// 50 ms for at most timeout ms: page.waitForFunction takes a promise itself
// for a true value.
export async function untilTrue(page, fn, arg, timeout = 10_000) {
  const end = Date.now() + timeout;
  while (!(await page.evaluate(fn, arg))) {
    assert.ok(Date.now() < end, `not true within ${timeout} ms: ${fn}`);
    await page.waitForTimeout(50);
  }
}
