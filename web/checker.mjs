// The workshop's bridge to carblast-check.wasm: the game's own level reader,
// lint, level-file writer, palette, shipped level and layout facts, as plain
// functions on bytes and grids. carblast-check.js defines
// createCarblastCheck; every call runs on the page's one thread.

export async function startChecker() {
  const check = await window.createCarblastCheck();
  const call = (name, ...args) => check.cwrap(name, 'number', args.map(() => 'number'))(...args);

  const facts = call('check_layout') >> 2;
  const [W, H, carX, carY, carSize, scoreX, scoreY, scoreDigits, glyph, statusCells] =
    Array.from(check.HEAP32.subarray(facts, facts + 10));
  const rgb = call('check_palette');
  const palette = [];
  for (let k = 0; k < 256; ++k) {
    palette.push(Array.from(check.HEAPU8.subarray(rgb + k * 3, rgb + k * 3 + 3)));
  }

  // bytes copied into the module's memory for the length of use(at, size).
  function withBytes(bytes, use) {
    const at = check._malloc(Math.max(1, bytes.length));
    check.HEAPU8.set(bytes, at);
    try {
      return use(at, bytes.length);
    } finally {
      check._free(at);
    }
  }

  // The cells the game reads from bytes, row by row.
  function readLevel(bytes) {
    return withBytes(bytes, (at, size) => {
      const cells = call('check_read_level', at, size) >> 2;
      return check.HEAP32.slice(cells, cells + W * H);
    });
  }

  // lint's verdict on bytes as a level file: counts and findings.
  function lint(bytes) {
    const text = withBytes(bytes, (at, size) => check.UTF8ToString(call('check_lint_level', at, size)));
    const [head, ...lines] = text.split('\n');
    const [errors, warnings] = head.split('\t').map(Number);
    const findings = lines.filter((line) => line !== '').map((line) => {
      const f = line.split('\t');
      return { line: +f[0], column: +f[1], severity: f[2], cell: +f[3], message: f.slice(4).join('\t') };
    });
    return { errors, warnings, findings };
  }

  // What bytes hold, as the game judges a file given as its level: kind
  // 'level', 'level-link', 'run', 'run-link' or 'refused', and for the last
  // the clause that says what they are.
  function judge(bytes) {
    const text = withBytes(bytes, (at, size) => check.UTF8ToString(call('check_judge_content', at, size)));
    const [kind, sentence = ''] = text.split('\t');
    return { kind, sentence };
  }

  // The level file the game's own writer makes of a grid.
  function levelText(grid) {
    const at = check._malloc(grid.length * 4);
    check.HEAP32.set(grid, at >> 2);
    try {
      return check.UTF8ToString(call('check_level_text', at));
    } finally {
      check._free(at);
    }
  }

  function shippedLevel() {
    const at = call('check_shipped_level');
    return check.HEAPU8.slice(at, at + call('check_shipped_level_size'));
  }

  return {
    W, H, palette, readLevel, judge, lint, levelText, shippedLevel,
    layout: { carX, carY, carSize, scoreX, scoreY, scoreDigits, glyph, statusCells },
  };
}
