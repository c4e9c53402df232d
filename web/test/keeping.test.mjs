// The workshop keeps the player's own levels: a table of what once lost
// them. Levels that arrive from links and are replaced unchanged can be
// opened again from their links, so they never push the player's own out of
// Earlier levels; two tabs painting in turn list each other's level once;
// and while the browser's storage is full, every sentence says the level is
// not kept and offers Save. Waits are on conditions, never on time.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { setTimeout as pause } from 'node:timers/promises';
import { deflateRawSync } from 'node:zlib';

import { SCREENS, gridPoint, noAxeViolations, openWorkshop, pagesOfFile, untilTrue, using, watchedPage, workshopCells }
  from './pages.mjs';
import { MAP_H as H, MAP_W as W } from './play.mjs';

const pages = pagesOfFile();

const rowsText = (cells) => Array.from({ length: H }, (_, y) => cells.slice(y * W, y * W + W).join(',')).join('\n') + '\n';
const linkOf = (cells) => `#level=${deflateRawSync(Buffer.from(rowsText(cells)), { level: 9 }).toString('base64url')}`;
const withCell = (cells, x, y, v) => cells.map((c, k) => (k === y * W + x ? v : c));
const message = (page) => page.textContent('#message');

// Storage that refuses every write while window.storageFull is true, as a
// browser whose quota is used up does; true from the page's start.
function fullStorage() {
  const setItem = Storage.prototype.setItem;
  window.storageFull = true;
  Storage.prototype.setItem = function (key, value) {
    if (window.storageFull) {
      throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
    }
    return setItem.call(this, key, value);
  };
}

// Local storage that refuses a write which would take it over
// window.storageQuota characters (keys and values), as a browser's quota
// does; no limit until the test sets one.
function quotaStorage() {
  const setItem = Storage.prototype.setItem;
  Storage.prototype.setItem = function (key, value) {
    const size = Object.entries(this).reduce((n, [k, v]) => n + (k === key ? 0 : k.length + v.length), key.length + value.length);
    if (this === localStorage && size > (window.storageQuota ?? Infinity)) {
      throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
    }
    return setItem.call(this, key, value);
  };
}

// Resolves once page's grid holds cells.
const untilCells = (page, cells) =>
  untilTrue(page, async (want) => (await import('./doc.mjs')).cells().every((v, k) => v === want[k]), cells);

// A new level, floor inside a wall, with one cell painted red at (x, y) by
// the mouse: the player's own work. Its cells.
async function paintOwn(page, x = 40, y = 30) {
  await page.click('#new');
  await page.click('#new-walled');
  await stroke(page, x, y);
  return workshopCells(page);
}

async function stroke(page, x, y) {
  await page.click('#palette button[data-value="4"]');
  const at = await gridPoint(page, x, y);
  await page.mouse.click(at.x, at.y);
  await untilTrue(page, async (k) => (await import('./doc.mjs')).doc.grid[k] === 4, y * W + x);
}

// A level link put into the open page's address bar; resolves once it shows.
async function arrive(page, cells) {
  await page.evaluate((hash) => {
    location.hash = hash;
  }, linkOf(cells));
  await untilCells(page, cells);
}

// The Earlier levels list as shown.
const earlier = (page) => page.locator('#recent button').allTextContents();

// Opens the first earlier level whose text starts with start; its cells.
async function openEarlier(page, start) {
  if (!(await page.locator('#recent-box').evaluate((box) => box.open))) {
    await page.click('#recent-box summary');
  }
  await page.locator('#recent button', { hasText: new RegExp(`^${start}`) }).first().click();
  return workshopCells(page);
}

// Resolves once the Earlier levels of page are notes (sorted, without their
// times); fails showing them when they are not within 10 s. The pause is
// the poll's interval, not a wait for anything.
async function untilListed(page, notes) {
  const now = async () => (await earlier(page)).map((t) => t.replace(/, [^,]*, [^,]*$/, '')).sort();
  const end = Date.now() + 10_000;
  while (Date.now() < end && JSON.stringify(await now()) !== JSON.stringify(notes)) {
    await pause(50);
  }
  assert.deepEqual(await now(), notes);
}

// Resolves once both tabs see the same local storage: Chromium carries one
// tab's writes to another's asynchronously.
async function untilShared(from, to) {
  const all = () => JSON.stringify(Object.entries(localStorage).sort());
  await untilTrue(to, (want) => JSON.stringify(Object.entries(localStorage).sort()) === want, await from.evaluate(all));
}

const CASES = [
  {
    name: 'a new level, then 9 level links: the own level is still listed, also after a reload',
    run: async ({ page }) => {
      const own = await paintOwn(page);
      for (let k = 0; k < 9; ++k) {
        await arrive(page, withCell(own, 10 + k, 10, 14));
      }
      for (const when of ['after 9 links', 'after a reload']) {
        const listed = await earlier(page);
        assert.equal(listed.filter((t) => t.startsWith('your level')).length, 1, `${when}: ${listed.join(' | ')}`);
        assert.ok(listed.length <= 9, `${when}: the levels that came from links are not all kept: ${listed.length}`);
        assert.deepEqual(await openEarlier(page, 'your level'), own, `${when}: the own level opens`);
        await page.reload();
        await page.waitForFunction(() => document.body.dataset.ready === 'true');
      }
    },
  },
  {
    name: 'two tabs paint in turn, 5 strokes each: the own level is kept, each tab listed once',
    run: async ({ context, page: a }) => {
      const own = await paintOwn(a);
      await arrive(a, withCell(own, 10, 10, 14));
      const b = await context.newPage();
      await openWorkshop(b, pages.base);
      for (let k = 0; k < 5; ++k) {
        await untilShared(b, a);
        await stroke(a, 20 + k, 40);
        await untilShared(a, b);
        await stroke(b, 20 + k, 45);
      }
      await untilShared(b, a);
      // What A lists after a reload is what is kept; B's list follows A's
      // writes as they come.
      await a.reload();
      await a.waitForFunction(() => document.body.dataset.ready === 'true');
      for (const tab of [a, b]) {
        await untilListed(tab, ['from another tab', 'from another tab', 'your level before a level link opened']);
      }
      // The newest of the other tabs' levels is A's after its last stroke.
      assert.deepEqual(await openEarlier(b, 'from another tab'), await workshopCells(a));
      assert.deepEqual(await openEarlier(a, 'your level before a level link opened'), own, 'the own level opens');
    },
  },
  {
    name: 'storage too full for the next stroke: the levels that came from links give way to the player\'s',
    init: quotaStorage,
    run: async ({ page }) => {
      const own = await paintOwn(page);
      for (let k = 0; k < 9; ++k) {
        await arrive(page, withCell(own, 10 + k, 10, 14));
      }
      await page.evaluate(() => {
        window.storageQuota = Object.entries(localStorage).reduce((n, [k, v]) => n + k.length + v.length, 0) - 1000;
      });
      await stroke(page, 20, 40);
      assert.doesNotMatch(await message(page), /cannot keep/);
      await untilListed(page, ['your level before a level link opened']);
      const painted = await workshopCells(page);
      await page.reload();
      await page.waitForFunction(() => document.body.dataset.ready === 'true');
      assert.deepEqual(await workshopCells(page), painted, 'the stroke is kept');
      assert.deepEqual(await openEarlier(page, 'your level'), own, 'the own level opens');
    },
  },
  {
    name: 'full storage, then New, then a level link: every sentence says the level is not kept and offers Save',
    init: fullStorage,
    run: async ({ page }) => {
      const notKept = /cannot keep your level.*Save/;
      const own = await paintOwn(page);
      assert.match(await message(page), /^New level: .*cannot keep your level.*Save/, 'after New');
      await arrive(page, withCell(own, 10, 10, 14));
      const said = await message(page);
      assert.match(said, /^Opened the level link/);
      assert.doesNotMatch(said, /is under Earlier levels/);
      assert.match(said, /could not keep your previous level.*Undo brings it back.*Save/);
      assert.match(said, notKept);
      assert.equal(await page.locator('#recent-box').isHidden(), true, 'no earlier levels');
      await page.click('#undo');
      assert.deepEqual(await workshopCells(page), own, 'Undo brings the own level back');
      // Room again: the next stroke is kept, and the sentences stop saying otherwise.
      await page.evaluate(() => {
        window.storageFull = false;
      });
      await stroke(page, 41, 30);
      assert.equal(await message(page), 'This browser keeps your level again.');
      await page.click('#new');
      await page.click('#new-open');
      assert.doesNotMatch(await message(page), notKept);
    },
  },
];

for (const { name, init, run } of CASES) {
  test(name, async () => {
    const context = await pages.browser.newContext(SCREENS['laptop 1366 × 768']);
    if (init) {
      await context.addInitScript(init);
    }
    const problems = [];
    await using({ context }, async () => {
      const page = await watchedPage(context, problems);
      await openWorkshop(page, pages.base);
      await run({ context, page });
      await noAxeViolations(page, name);
      assert.deepEqual(problems, []);
    });
  });
}
