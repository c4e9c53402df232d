// The game page's findings from playing it at phone and laptop sizes: Space
// on buttons, the Quit question that must not move the controls, 44 px
// targets, words on playing by touch, and axe-core in each state.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { SCREENS, boxOf, noAxeViolations, pagesOfFile, smallTargets, watchedPage } from './pages.mjs';
import { untilShown } from './play.mjs';

const pages = pagesOfFile();

async function game(screen, fragment = '') {
  const context = await pages.browser.newContext(SCREENS[screen]);
  const problems = [];
  const page = await watchedPage(context, problems);
  await page.goto(`${pages.base}carblast.html${fragment}`);
  return { context, page, problems };
}

test('Space presses a focused button while the game runs, as Enter does', async () => {
  const { context, page, problems } = await game('laptop 1366 × 768');
  try {
    await untilShown(page, 2);
    await page.focus('#touch-toggle');
    await page.keyboard.press('Space');
    assert.equal(await page.getAttribute('#touch-toggle', 'aria-pressed'), 'true');
    await page.keyboard.press('Enter');
    assert.equal(await page.getAttribute('#touch-toggle', 'aria-pressed'), 'false');
    assert.equal(await page.evaluate(() => window.scrollY), 0, 'Space did not scroll the page');
    await noAxeViolations(page, 'the game page while a game runs');
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
});

for (const screen of ['phone portrait', 'phone landscape']) {
  test(`${screen}: Quit's question moves no control, every target is 44 px, the page says how to play by touch`, async () => {
    const { context, page, problems } = await game(screen);
    try {
      await untilShown(page, 2);
      assert.deepEqual(await smallTargets(page), []);
      assert.match(await page.innerText('#touch-help'), /lift it to shoot/);
      const parts = ['#pad', '#fire', '#quit', '#canvas'];
      const where = async () => Promise.all(parts.map((p) => boxOf(page, p)));
      const before = await where();
      await page.tap('#quit');
      await page.waitForSelector('#quit-ask:not([hidden])');
      assert.deepEqual(await where(), before, 'the controls stay where they were');
      assert.deepEqual(await smallTargets(page), [], 'End it and Keep playing are 44 px too');
      const ask = await boxOf(page, '#quit-ask');
      const view = SCREENS[screen].viewport;
      assert.ok(ask.x >= 0 && ask.y >= 0 && ask.x + ask.width <= view.width && ask.y + ask.height <= view.height,
        'the question is on screen');
      await noAxeViolations(page, `the question on a ${screen}`);
      await page.tap('#quit-no');
      assert.deepEqual(await where(), before);
      assert.deepEqual(problems, []);
    } finally {
      await context.close();
    }
  });
}

test('axe-core finds nothing on the ended game or on a refused link', async () => {
  const { context, page } = await game('laptop 1366 × 768');
  try {
    await untilShown(page, 2);
    await page.keyboard.down('Escape');
    await page.waitForFunction(() => Module.ended, null, { polling: 5, timeout: 5_000 });
    await page.keyboard.up('Escape');
    await noAxeViolations(page, 'the ended game');
    await page.goto('about:blank');
    await page.goto(`${pages.base}carblast.html#level=abc!def`);
    await page.waitForSelector('#level-refused');
    await noAxeViolations(page, 'a refused link');
  } finally {
    await context.close();
  }
});
