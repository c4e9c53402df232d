// The gallery of the collection in Chromium: every level shows its picture,
// title, author and three ways in, on a phone either way up and on a desktop,
// by keyboard, axe clean; Play draws that level (what its picture shows) and
// names it, and Next level plays the next; Watch the demo ends as recorded;
// the workshop opens a level of the collection as a new one; and all of it
// works offline after one visit. Every wait is on a condition with a deadline.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';

import { readCollection } from '../collection.mjs';
import { SCREENS, noAxeViolations, pagesOfFile, smallTargets, untilTrue, watchedPage, workshopCells } from './pages.mjs';
import { MAP_W, snapshot, untilShown } from './play.mjs';
import { ROOT } from './vectors.mjs';

const pages = pagesOfFile();
const { levels } = readCollection(new Uint8Array(readFileSync(path.join(ROOT, 'levels', 'levels.txt'))));
const byName = (name) => levels.find((level) => level.name === name);

async function openGallery(screen = 'desktop 1920 × 1080') {
  const context = await pages.browser.newContext(SCREENS[screen]);
  const problems = [];
  const page = await watchedPage(context, problems);
  await page.goto(`${pages.base}levels.html`);
  await page.waitForFunction(() => document.body.dataset.ready === 'true', null, { timeout: 20_000 });
  // Each picture loaded, or failed (then the test names it).
  await page.waitForFunction(() => Array.from(document.images).every((image) => image.complete), null, { timeout: 20_000 });
  return { context, page, problems };
}

// Each cell's colour in a level's picture (two pixels a cell), as the page
// decodes it.
const pictureCells = (page, name) => page.evaluate(async (file) => {
  const image = new Image();
  image.src = file;
  await image.decode();
  const canvas = new OffscreenCanvas(160, 120);
  const ctx = canvas.getContext('2d');
  ctx.drawImage(image, 0, 0);
  const data = ctx.getImageData(0, 0, 160, 120).data;
  const cells = [];
  for (let y = 0; y < 60; ++y) {
    for (let x = 0; x < 80; ++x) {
      const at = ((2 * y + 1) * 160 + 2 * x + 1) * 4;
      cells.push([data[at], data[at + 1], data[at + 2]]);
    }
  }
  return cells;
}, `level-${name}.png`);

// The game shows the level its picture shows: every cell but the status
// line's row and the car's, which may have moved on a frame.
async function showsLevel(page, name) {
  await untilShown(page, 2);
  const picture = await pictureCells(page, name);
  const { cells } = await snapshot(page);
  const differs = cells.findIndex((c, k) => {
    const x = k % MAP_W;
    const y = Math.floor(k / MAP_W);
    const car = x >= 1 && x < 6 && y >= 1 && y < 6;
    return y > 0 && !car && c.join() !== picture[k].join();
  });
  assert.equal(differs, -1, `${name}: cell (${differs % MAP_W}, ${Math.floor(differs / MAP_W)}) is not what its picture shows`);
}

// Esc held until the game has ended: it reads the keys once a frame.
async function endWithEsc(page) {
  await page.keyboard.down('Escape');
  await page.waitForFunction(() => Module.ended, null, { polling: 5, timeout: 10_000 });
  await page.keyboard.up('Escape');
}

// The numbers of a level file, as the workshop's grid holds them.
const levelNumbers = (level) => readFileSync(path.join(ROOT, level.file), 'utf8')
  .split(/[,\n]/).filter((n) => n !== '').map(Number);

test('every level shows its picture, title, author and three ways in, on phones and a desktop, axe clean', async () => {
  for (const screen of ['phone portrait', 'phone landscape', 'desktop 1920 × 1080']) {
    const { context, page, problems } = await openGallery(screen);
    try {
      const shown = await page.$$eval('#gallery > li', (items) => items.map((item) => ({
        id: item.id,
        picture: item.querySelector('img').complete && item.querySelector('img').naturalWidth === 160,
        title: item.querySelector('h2').textContent,
        words: item.querySelector('p').textContent,
        links: Array.from(item.querySelectorAll('.actions a'), (a) => a.getAttribute('href')),
      })));
      assert.equal(shown.length, levels.length, screen);
      shown.forEach((card, k) => {
        const level = levels[k];
        assert.equal(card.id, `level-${level.name}`);
        assert.ok(card.picture, `${screen}: the picture of ${level.name} is not shown`);
        assert.equal(card.title, level.title);
        assert.ok(card.words.startsWith(`by ${level.author}`), card.words);
        assert.equal(card.links[0], `carblast.html?level=${level.name}`);
        assert.match(card.links[1], /\/carblast\.html#run=[A-Za-z0-9_-]+$/);
        assert.equal(card.links[2], `editor.html?level=${level.name}`);
      });
      assert.ok(await page.evaluate(() => document.documentElement.scrollWidth <= document.documentElement.clientWidth),
        `${screen}: the page scrolls sideways`);
      assert.deepEqual(await smallTargets(page), [], screen);
      await noAxeViolations(page, `the gallery, ${screen}`);
      assert.deepEqual(problems, [], screen);
    } finally {
      await context.close();
    }
  }
});

test('by keyboard: Play opens the game on that level and names it; Next level plays the next, after the last the first', async () => {
  const { context, page, problems } = await openGallery('laptop 1366 × 768');
  try {
    const names = [];
    for (let k = 0; k < 6; ++k) {
      await page.keyboard.press('Tab');
      names.push(await page.evaluate(() => document.activeElement.getAttribute('aria-label') ?? document.activeElement.textContent));
    }
    const [first, second] = levels;
    assert.deepEqual(names, ['Play the game', 'Make a level', `Play: ${first.title}`,
      `Watch the demo: ${first.title}`, `Open in the workshop: ${first.title}`, `Play: ${second.title}`]);
    await Promise.all([page.waitForURL(/\?level=/), page.keyboard.press('Enter')]);
    assert.ok(page.url().endsWith(`carblast.html?level=${second.name}`), page.url());
    await showsLevel(page, second.name);
    assert.equal(await page.textContent('#level-title'), `${second.title}, by ${second.author}`);
    assert.equal(await page.title(), `${second.title} — carblast`);

    await endWithEsc(page);
    const next = page.getByRole('button', { name: `Next level: ${levels[2].title}` });
    await next.focus();
    await Promise.all([page.waitForURL(new RegExp(`level=${levels[2].name}$`)), page.keyboard.press('Enter')]);
    await showsLevel(page, levels[2].name);

    const last = levels[levels.length - 1];
    await page.goto(`${pages.base}carblast.html?level=${last.name}`);
    await showsLevel(page, last.name);
    await endWithEsc(page);
    await page.getByRole('button', { name: `Next level: ${first.title}` }).waitFor({ timeout: 10_000 });
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
});

test('a name the collection does not have is one sentence and a way to the shipped level', async () => {
  const { context, page } = await openGallery('laptop 1366 × 768');
  try {
    await page.goto(`${pages.base}carblast.html?level=nowhere`);
    await page.waitForSelector('#level-refused', { timeout: 20_000 });
    assert.equal(await page.textContent('#level-refused p'), 'The collection has no level called “nowhere”.');
    await Promise.all([page.waitForURL(/carblast\.html$/), page.click('#play-shipped')]);
    await showsLevel(page, levels[0].name);
  } finally {
    await context.close();
  }
});

test('Watch the demo plays the level\'s demo run to its recorded end', async () => {
  const { context, page, problems } = await openGallery();
  try {
    const shortest = levels.reduce((a, b) => (readFileSync(path.join(ROOT, 'levels', `${a.name}.run`)).length <=
      readFileSync(path.join(ROOT, 'levels', `${b.name}.run`)).length ? a : b));
    await Promise.all([page.waitForURL(/#run=/), page.click(`#level-${shortest.name} [data-action="watch"]`)]);
    await page.click('[data-speed="16"]');
    await page.waitForFunction(() => document.getElementById('watch-end').dataset.ended, null, { polling: 50, timeout: 60_000 });
    assert.equal(await page.textContent('#watch-end'), 'The run ended as recorded.');
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
});

test('the workshop opens a level of the collection as a new level, the one before under Earlier levels', async () => {
  const { context, page, problems } = await openGallery();
  try {
    const city = byName('city');
    const maze = byName('maze');
    await Promise.all([page.waitForURL(/editor\.html/), page.click('#level-city [data-action="edit"]')]);
    await page.waitForFunction(() => document.body.dataset.ready === 'true', null, { timeout: 20_000 });
    assert.deepEqual(await workshopCells(page), levelNumbers(city));
    assert.ok(page.url().endsWith('editor.html'), `the address keeps ?level=: ${page.url()}`);

    await page.click('#collection');
    await page.locator('#collection-choices').getByRole('button', { name: maze.title }).click();
    await untilTrue(page, () => document.getElementById('message').textContent.startsWith('Opened “The Hedge Maze”'));
    assert.deepEqual(await workshopCells(page), levelNumbers(maze));
    await page.click('#undo');
    assert.deepEqual(await workshopCells(page), levelNumbers(city));
    // The level before is kept among the earlier levels, and opens from there.
    await page.click('#redo');
    await page.locator('#recent-box summary').click();
    await page.locator('#recent li:first-child button').click();
    await untilTrue(page, (cells) => import('./doc.mjs').then((m) => m.cells().join() === cells), levelNumbers(city).join());
    await noAxeViolations(page, 'the workshop with the collection listed');
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
});

test('after one visit the gallery, its pictures and Play work offline', async () => {
  const { context, page } = await openGallery('phone portrait');
  try {
    await page.evaluate(() => navigator.serviceWorker.ready);
    await untilTrue(page, async () => Boolean(await caches.match('level-quarry.png')) &&
      Boolean(await caches.match('carblast.wasm')), null, 20_000);
    await context.setOffline(true);
    await page.reload();
    await page.waitForFunction(() => document.body.dataset.ready === 'true', null, { timeout: 20_000 });
    await page.waitForFunction(() => Array.from(document.images).every((image) => image.complete), null, { timeout: 20_000 });
    assert.ok(await page.$$eval('#gallery img', (images) => images.every((i) => i.complete && i.naturalWidth === 160)));
    await Promise.all([page.waitForURL(/level=maze/), page.click('#level-maze [data-action="play"]')]);
    await showsLevel(page, 'maze');
  } finally {
    await context.setOffline(false);
    await context.close();
  }
});
