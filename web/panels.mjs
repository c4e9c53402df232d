// The workshop's lists: the palette, the findings and the earlier levels.
// Everything from a file, a link or storage goes in as text, never as HTML.
import { doc } from './doc.mjs';
import { PALETTE, findingText, lintSummary, meaning } from './words.mjs';

const $ = (id) => document.getElementById(id);

// The palette's buttons (a radio group); choose(value) is called on a click.
export function buildPalette(palette, choose) {
  const host = $('palette');
  for (const entry of PALETTE) {
    const b = document.createElement('button');
    b.type = 'button';
    b.setAttribute('role', 'radio');
    b.setAttribute('aria-checked', 'false');
    b.dataset.value = String(entry.value);
    b.title = `${entry.help} (value ${entry.value})`;
    const swatch = document.createElement('span');
    swatch.className = `swatch${entry.value <= 0 ? ' hatched' : ''}`;
    const p = palette[entry.value > 0 ? entry.value & 0xff : 0];
    swatch.style.background = `rgb(${p[0]},${p[1]},${p[2]})`;
    const label = document.createElement('span');
    label.className = 'label';
    label.textContent = entry.label;
    b.append(swatch, label);
    b.addEventListener('click', () => choose(entry.value));
    host.appendChild(b);
  }
}

// Marks the palette's button of value as chosen; false when value has none
// (a value picked from the grid).
export function showChoice(value) {
  let known = false;
  for (const b of document.querySelectorAll('#palette button')) {
    const on = Number(b.dataset.value) === value;
    known ||= on;
    b.setAttribute('aria-checked', String(on));
  }
  $('painting').textContent = `Painting with ${meaning(value)} (${value}).`;
  return known;
}

// The findings of doc.lint; a click on one highlights its cell.
export function showFindings(W, H, render) {
  const list = $('findings');
  list.replaceChildren();
  doc.lint.findings.forEach((f, index) => {
    const item = document.createElement('li');
    const button = document.createElement('button');
    button.type = 'button';
    button.className = f.severity;
    button.textContent = findingText(f, W, H);
    button.addEventListener('click', () => {
      doc.selected = doc.selected === index ? -1 : index;
      list.querySelectorAll('button').forEach((b, k) => b.setAttribute('aria-current', String(k === doc.selected)));
      render();
    });
    item.appendChild(button);
    list.appendChild(item);
  });
  $('lint-summary').textContent = lintSummary(doc.lint, doc.sourceBytes !== null);
}

// The earlier levels kept in the browser; open(text) is called on a click.
export function showRecent(entries, open) {
  const list = $('recent');
  list.replaceChildren();
  for (const entry of entries) {
    const item = document.createElement('li');
    const button = document.createElement('button');
    button.type = 'button';
    button.textContent = `${entry.note}, ${new Date(entry.when).toLocaleString()}`;
    button.addEventListener('click', () => open(entry.text));
    item.appendChild(button);
    list.appendChild(item);
  }
  $('recent-box').hidden = entries.length === 0;
}
