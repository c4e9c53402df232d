// The level workshop's files in Debian's headless Chromium: Save writes the
// shipped layout, which the desktop lint accepts, Open reads with the game's
// own reader and lint explains what it read, and HTML in a file, a dropped
// file or a link shows as text.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFile, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { test } from 'node:test';
import { deflateRawSync } from 'node:zlib';

import { CHECK, base64url, findingTexts, levelText, linkOf, sessionOfFile } from './editing.mjs';
import { openWorkshop, workshopCells } from './pages.mjs';
import { MAP_W as W, untilShown } from './play.mjs';
import { ROOT } from './vectors.mjs';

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

// What holds no level is refused and the grid stays; a run (its file or a
// file holding its link) is offered to the game page, whose link watches it
// to the end; a file holding a level link opens that level.
test('Open judges a file as the game does: refusals, runs to watch, level links', async () => {
  const { page, base, shipped, problems } = session;
  const run = await readFile(path.join(ROOT, 'tools', 'screenshot.run'));
  const runLink = `${base}carblast.html#run=${base64url(deflateRawSync(run))}\n`;
  const level = levelText(shipped).replace(/^\d+,/, '9,');
  const cases = [
    { name: 'shot.png', bytes: Buffer.concat([Buffer.from([0x89]), Buffer.from('PNG\r\n\x1a\n\0\0\0\rIHDR')]),
      says: /^“shot\.png”: a PNG picture.*\. Your level is shown as it was\.$/ },
    { name: 'u16.dat', bytes: Buffer.concat([Buffer.from([0xff, 0xfe]), Buffer.from('1,1,1\n', 'utf16le')]),
      says: /^“u16\.dat”: saved as UTF-16; save it as UTF-8 or ASCII\. Your level is shown as it was\.$/ },
    { name: 'friend.run', bytes: run, says: /^“friend\.run” is a run, not a level: your level is shown as it was\./,
      watch: true },
    { name: 'link.txt', bytes: Buffer.from(runLink), says: /^“link\.txt” is a run, not a level/, watch: true },
    { name: 'level link.txt', bytes: Buffer.from(linkOf(base, level)), says: /^Opened the level link in “level link\.txt”/,
      opens: true },
  ];
  for (const c of cases) {
    await openWorkshop(page, base);
    const before = await workshopCells(page);
    await page.setInputFiles('#file', { name: c.name, mimeType: 'application/octet-stream', buffer: c.bytes });
    await page.waitForFunction((name) => document.getElementById('message').textContent.includes(name), c.name);
    assert.match(await page.locator('#message').textContent(), c.says, c.name);
    const after = await workshopCells(page);
    if (c.opens) {
      assert.equal(after[0], 9, `${c.name}: the link's level is on the grid`);
    } else {
      assert.deepEqual(after, before, `${c.name}: the grid is as it was`);
    }
    if (c.watch) {
      await Promise.all([page.waitForURL(/carblast\.html#run=/), page.click('#message a')]);
      await page.waitForFunction(() => document.getElementById('watch-end')?.dataset.ended, null,
        { polling: 50, timeout: 60_000 });
      assert.equal(await page.textContent('#watch-end'), 'The run ended as recorded.', c.name);
    }
  }
  assert.deepEqual(problems, []);
});
