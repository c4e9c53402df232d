// The browser's run file reader and writer against the golden vectors that
// the C++ reader's tests read (tests/data/run_file_vectors.txt): the same
// texts accepted with the same meaning, the same refusals at the same places
// with the same sentences, the same letters.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';

import { END_FIELDS, MESSAGES, MAX_FILE_BYTES, RunFileError, frameKeys, readRun, writeRun } from '../run-file.mjs';
import { ROOT } from './vectors.mjs';

// "\n", "\r", "\\" and "\xHH" in a vector's text; everything else as it is.
function unescape(t) {
  const out = [];
  for (let k = 0; k < t.length; ++k) {
    if (t[k] !== '\\') {
      out.push(t.charCodeAt(k));
    } else if (t[k + 1] === 'x') {
      out.push(parseInt(t.slice(k + 2, k + 4), 16));
      k += 3;
    } else {
      out.push({ n: 10, r: 13, '\\': 92 }[t[k + 1]]);
      k += 1;
    }
  }
  return out;
}

// Each block as { head, text: Uint8Array, fields: {key: rest} , lines }.
function runVectors() {
  const text = readFileSync(path.join(ROOT, 'tests', 'data', 'run_file_vectors.txt'), 'latin1');
  const blocks = [];
  for (const chunk of text.split(/\n\n+/)) {
    const lines = chunk.split('\n').filter((l) => l !== '' && !l.startsWith('#'));
    if (lines.length === 0) {
      continue;
    }
    const bytes = [];
    const fields = {};
    for (const line of lines.slice(1)) {
      const [key, ...rest] = line.split(' ');
      if (key === 'text') {
        bytes.push(...unescape(rest.join(' ')));
      } else {
        fields[key] = rest.join(' ');
      }
    }
    blocks.push({ head: lines[0], text: new Uint8Array(bytes), fields, lines: lines.slice(1) });
  }
  return blocks;
}

const blocks = runVectors();
const named = (kind) => blocks.filter((b) => b.head.startsWith(`${kind} `));

test('every accepted run reads as the vectors say, and writes back to the same bytes', () => {
  assert.ok(named('accept').length > 5);
  for (const { head, text, fields } of named('accept')) {
    const run = readRun(text);
    assert.deepEqual(Array.from(run.level), unescape(fields.level ?? ''), head);
    assert.equal(run.letters, fields.frames ?? '', head);
    const end = fields.end.split(' ');
    assert.deepEqual(END_FIELDS.map((f) => run.end[f]),
      end.map((v, k) => (k === 9 ? parseInt(v, 16) : Number(v))), head);
    assert.deepEqual(Array.from(writeRun(run)), Array.from(text), head);
  }
});

test('every refused run gives its status, place and sentence', () => {
  assert.ok(named('refuse').length > 30);
  for (const { head, text, fields } of named('refuse')) {
    const [line, column] = fields.at.split(' ').map(Number);
    assert.throws(() => readRun(text), (error) => {
      assert.ok(error instanceof RunFileError, head);
      assert.deepEqual([error.status, error.line, error.column], [fields.status, line, column], head);
      assert.equal(error.message, MESSAGES[fields.status], head);
      return true;
    });
  }
  assert.throws(() => readRun(new Uint8Array(MAX_FILE_BYTES + 1)),
    { status: 'RUN_TOO_LARGE', line: 0, column: 0 });
});

test('the sentences and the letters are the vectors\' own', () => {
  const [sentences] = blocks.filter((b) => b.head === 'sentences');
  const said = Object.fromEntries(sentences.lines.map((l) => {
    const [, status, ...words] = l.split(' ');
    return [status, words.join(' ')];
  }));
  assert.deepEqual({ ...MESSAGES }, said);
  const [letters] = blocks.filter((b) => b.head === 'letters');
  assert.equal(letters.lines.length, 32);
  for (const l of letters.lines) {
    const [, letter, ...what] = l.split(' ');
    const keys = frameKeys(letter);
    const held = ['up', 'down', 'left', 'right'].filter((k) => keys[k]);
    if (keys.ctrlRelease) {
      held.push('ctrl-release');
    }
    assert.deepEqual(held.length ? held : ['nothing'], what, l);
  }
  assert.equal(frameKeys('a'), null);
  assert.equal(frameKeys('1'), null);
});
