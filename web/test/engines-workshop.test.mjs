// The workshop's main paths in every engine (Chromium, Firefox, WebKit; the
// rest of its tests run in Chromium alone): paint, Undo and Redo, Save,
// Share (the link copied while the click is handled, as WebKit requires),
// Play, and the workshop opening with no server; and fingers on the grid:
// one paints, two or more never do (a stroke a second finger joins is taken
// back), a pinch zooms and two fingers pan.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { inflateRawSync } from 'node:zlib';

import { drag, levelText } from './editing.mjs';
import { allowClipboard, clipboardText, inEveryEngine, recordHandingOver } from './every-engine.mjs';
import { gridPoint, openWorkshop, workshopCells } from './pages.mjs';
import { MAP_W as W, at, snapshot, untilShown } from './play.mjs';

const VIEWPORT = { width: 1400, height: 1100 };
const LIGHT_GREEN = 10;

const changedCells = (before, after) => after.flatMap((v, k) => (v === before[k] ? [] : [k]));
const view = (page) => page.evaluate(() => import('./doc.mjs').then((m) => m.doc.view));

// Save and Share on the workshop's level: what they handed over and said.
async function saveAndShare(page) {
  await page.evaluate(recordHandingOver);
  await allowClipboard(page);
  await page.click('#save');
  await page.click('#share');
  await page.waitForFunction(() => window.handedOver.length === 1 && /link/.test(document.getElementById('message').textContent));
  return page.evaluate(() => ({
    file: window.handedOver[0],
    copies: window.copies,
    said: document.getElementById('message').textContent,
    link: document.getElementById('share-link').value,
  }));
}

// A light green rectangle painted, undone and redone: the cells made.
async function paintRectangle(page) {
  const shipped = await workshopCells(page);
  await page.click(`#palette button[data-value="${LIGHT_GREEN}"]`);
  await page.click('[data-tool="fill-rect"]');
  await drag(page, [30, 20], [40, 25]);
  const made = await workshopCells(page);
  assert.equal(made[22 * W + 35], LIGHT_GREEN, 'the rectangle is painted');
  await page.click('#undo');
  assert.deepEqual(await workshopCells(page), shipped);
  await page.click('#redo');
  assert.deepEqual(await workshopCells(page), made);
  return made;
}

// The fingers of each case, from the grid's cells to page points (p).
const GESTURES = [
  { name: 'one finger paints its stroke', paints: true,
    fingers: (p) => [[{ down: p(30, 30) }, { move: p(32, 30) }, { move: p(34, 30) }, 'up']] },
  { name: 'a stroke that a second finger joins is taken back', paints: false,
    fingers: (p) => [[{ down: p(30, 40) }, { move: p(33, 40) }, { move: p(36, 40) }, { move: p(38, 40) }, 'up'],
      [null, null, { down: p(50, 40) }, { move: p(52, 40) }, 'up']] },
  { name: 'two fingers landing together and spreading zoom the grid', paints: false, zooms: true,
    fingers: (p) => [[{ down: p(36, 30) }, { move: p(30, 30) }, { move: p(20, 30) }, 'up'],
      [{ down: p(44, 30) }, { move: p(50, 30) }, { move: p(60, 30) }, 'up']] },
  { name: 'two fingers moving together pan the zoomed grid', paints: false, pans: true,
    fingers: (p) => [[{ down: p(40, 30) }, { move: p(30, 30) }, { move: p(20, 30) }, 'up'],
      [{ down: p(40, 40) }, { move: p(30, 40) }, { move: p(20, 40) }, 'up']] },
];

inEveryEngine('the workshop', (pages) => {
  test('paints, undoes, saves, shares, plays, and opens with no server', async () => {
    const server = await pages.newServer();
    const page = await pages.engine.newPage({ viewport: VIEWPORT });
    try {
      await openWorkshop(page, server.base);
      const made = await paintRectangle(page);

      const shared = await saveAndShare(page);
      assert.equal(shared.file.name, 'lev1.dat');
      assert.equal(Buffer.from(shared.file.bytes).toString(), levelText(made));
      assert.deepEqual(shared.copies, [{ name: 'writeText', inClick: true }], 'copied while the click was handled');
      assert.equal(shared.said, 'The level link is copied: whoever opens it plays this level.');
      const payload = shared.link.slice(shared.link.indexOf('#level=') + 7);
      assert.equal(inflateRawSync(Buffer.from(payload, 'base64url')).toString(), levelText(made));
      assert.ok([null, shared.link].includes(await clipboardText(page)), 'the level link is on the clipboard');

      await page.click('#play');
      await page.waitForFunction(() => location.hash.startsWith('#level=') && window.Module?.shownFrame >= 1, null,
        { timeout: 20_000 });
      await untilShown(page, 3);
      assert.deepEqual(at(await snapshot(page), 35, 22), [85, 255, 85], 'the game plays the painted level');

      await openWorkshop(page, server.base);
      await page.waitForFunction(() => navigator.serviceWorker.controller !== null, null, { timeout: 20_000 });
      await server.close();
      await openWorkshop(page, server.base);
      assert.deepEqual(await workshopCells(page), made, 'with no server the workshop opens on the kept level');
    } finally {
      await page.close();
    }
  });

  // WebKitGTK's WebDriver turns touch actions into a mouse: it has no fingers.
  const noFingers = pages.name === 'webkit' && 'WebKitWebDriver gives no touch input';
  test('one finger paints; two never do, they zoom and pan the grid', { skip: noFingers }, async () => {
    const page = await pages.engine.newPage({ viewport: VIEWPORT, hasTouch: true });
    try {
      await openWorkshop(page, pages.base);
      const points = {};
      for (const [x, y] of [[20, 30], [30, 30], [32, 30], [34, 30], [30, 40], [33, 40], [36, 40], [38, 40],
        [50, 40], [52, 40], [36, 30], [44, 30], [50, 30], [60, 30], [40, 30], [20, 40], [40, 40]]) {
        const { x: px, y: py } = await gridPoint(page, x, y);
        points[`${x},${y}`] = [px, py];
      }
      for (const gesture of GESTURES) {
        const cells = await workshopCells(page);
        const before = await view(page);
        await pages.engine.touch(page, gesture.fingers((x, y) => points[`${x},${y}`]));
        const painted = changedCells(cells, await workshopCells(page));
        assert.equal(painted.length > 0, gesture.paints, `${gesture.name}: ${painted.length} cells painted`);
        const after = await view(page);
        if (gesture.zooms) {
          assert.ok(after.zoom > 1.5, `${gesture.name}: zoom ${after.zoom}`);
        } else if (gesture.pans) {
          assert.ok(after.zoom === before.zoom && after.x > before.x, `${gesture.name}: ${JSON.stringify([before, after])}`);
        }
      }
    } finally {
      await page.close();
    }
  });
});
