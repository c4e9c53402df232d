// Hands bytes to the player as a file of the given name, as the browser
// downloads it: the workshop's Save (lev1.dat) and the end screen's run file.
export function download(name, bytes, type) {
  const url = URL.createObjectURL(new Blob([bytes], { type }));
  const a = document.createElement('a');
  a.href = url;
  a.download = name;
  document.body.appendChild(a);
  a.click();
  a.remove();
  // Not at once: the browser may read the blob after click() has returned.
  setTimeout(() => URL.revokeObjectURL(url), 60_000);
}
