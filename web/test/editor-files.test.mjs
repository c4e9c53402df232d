// The level workshop's files in Debian's headless Chromium: Save writes the
// shipped layout, which the desktop lint accepts, Open reads with the game's
// own reader and lint explains what it read, and HTML in a file, a dropped
// file or a link shows as text.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFile, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { test } from 'node:test';

import { CHECK, findingTexts, levelText, linkOf, sessionOfFile } from './editing.mjs';
import { openWorkshop, workshopCells } from './pages.mjs';
import { MAP_W as W, untilShown } from './play.mjs';

const session = sessionOfFile();

test('Save downloads lev1.dat in the shipped layout, which lint --strict accepts', async () => {
  const { page, base, folder } = session;
  await openWorkshop(page, base);
  const expected = levelText(await workshopCells(page));
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#save')]);
  assert.equal(download.suggestedFilename(), 'lev1.dat');
  const saved = await readFile(await download.path(), 'utf8');
  assert.equal(saved, expected);
  assert.equal(saved.split('\n').length, 61, '60 lines, each ending in LF');
  assert.equal(await page.locator('#lint-summary').textContent(),
    'no findings: the game reads this level exactly as it is drawn.');
  const file = path.join(folder, 'lev1.dat');
  await writeFile(file, saved);
  execFileSync(CHECK, ['lint', '--strict', file]); // throws on a non-zero exit
});

test('Open reads a file with the game\'s reader and lint explains a trailing comma', async () => {
  const { page, base, shipped } = session;
  await openWorkshop(page, base);
  const lines = levelText(shipped).split('\n');
  lines[2] += ',';
  await page.setInputFiles('#file', { name: 'lev1.dat', mimeType: 'text/plain', buffer: Buffer.from(lines.join('\n')) });
  await page.waitForFunction(() => document.querySelectorAll('#findings button').length > 0);
  const texts = await findingTexts(page);
  assert.ok(texts.some((t) => t.startsWith('line 3, column 160') && t.includes('line 3 ends with a comma')), texts.join('\n'));
  // What the game reads: every cell after line 3 shifted by one.
  const read = await workshopCells(page);
  assert.equal(read[3 * W], 0, 'the comma\'s empty field reads as 0 at (0, 3)');
  assert.equal(read[3 * W + 1], shipped[3 * W]);
  // The finding's cell is highlighted when it is chosen.
  await page.click('#findings button >> nth=0');
  assert.equal(await page.locator('#findings button[aria-current="true"]').count(), 1);
});

test('HTML in a level file or a link shows as text', async () => {
  const { page, base, shipped, problems } = session;
  const html = '<img src=x onerror=alert(1)>';
  const level = `${html}\n${levelText(shipped).slice(2)}`;
  await openWorkshop(page, base);
  await page.setInputFiles('#file', { name: '<b>bold</b>.dat', mimeType: 'text/plain', buffer: Buffer.from(level) });
  await page.waitForFunction(() => document.querySelectorAll('#findings button').length > 0);
  const texts = (await findingTexts(page)).join('\n');
  assert.match(texts, /'<img' is not a well-formed number/);
  assert.match(await page.locator('#message').textContent(), /<b>bold<\/b>\.dat/);
  assert.equal(await page.locator('img, b').count(), 0, 'no element was made from the text');

  // Dropped on the page, the same.
  await page.evaluate(async (text) => {
    const transfer = new DataTransfer();
    transfer.items.add(new File([text], 'dropped.dat', { type: 'text/plain' }));
    document.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
  }, level.replace('<img', '<svg onload=alert(2)'));
  await page.waitForFunction(() => document.getElementById('message').textContent.includes('dropped.dat'));
  assert.match((await findingTexts(page)).join('\n'), /'<svg' is not a well-formed number/);

  await page.goto(linkOf(base, level));
  await untilShown(page, 3);
  await openWorkshop(page, base, new URL(linkOf(base, level)).hash);
  assert.match((await findingTexts(page)).join('\n'), /'<img'/);
  assert.equal(await page.locator('img, svg').count(), 0);
  assert.deepEqual(problems, []);
});
