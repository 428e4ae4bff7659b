// Tiny helpers for writing SVG fragments as strings.

function attrs(a) {
  return Object.entries(a)
    .filter(([, v]) => v !== undefined && v !== null && v !== false)
    .map(([k, v]) => ` ${k}="${typeof v === 'number' ? round(v) : v}"`)
    .join('');
}

export function round(n) {
  return Number.isInteger(n) ? String(n) : n.toFixed(2).replace(/\.?0+$/, '');
}

export function el(tag, a = {}, children = '') {
  const inner = Array.isArray(children) ? children.filter(Boolean).join('') : children;
  return inner ? `<${tag}${attrs(a)}>${inner}</${tag}>` : `<${tag}${attrs(a)}/>`;
}

export const g = (a, ...children) => el('g', a, children.flat());
export const path = (d, a = {}) => el('path', { d, ...a });
export const circle = (cx, cy, r, a = {}) => el('circle', { cx, cy, r, ...a });
export const ellipse = (cx, cy, rx, ry, a = {}) => el('ellipse', { cx, cy, rx, ry, ...a });
export const rect = (x, y, width, height, a = {}) => el('rect', { x, y, width, height, ...a });

/** An outlined fill: round joins so the outline reads as a sticker edge. */
export function shape(d, fill, outline, width = 5, extra = {}) {
  return path(d, { fill, stroke: outline, 'stroke-width': width, 'stroke-linejoin': 'round', 'stroke-linecap': 'round', ...extra });
}

/** A line with an outline: drawn twice, the outline first and wider. */
export function tube(d, color, outline, width, edge = 5) {
  return (
    path(d, { fill: 'none', stroke: outline, 'stroke-width': width + edge, 'stroke-linecap': 'round', 'stroke-linejoin': 'round' }) +
    path(d, { fill: 'none', stroke: color, 'stroke-width': width, 'stroke-linecap': 'round', 'stroke-linejoin': 'round' })
  );
}

export const line = (d, color, width, a = {}) =>
  path(d, { fill: 'none', stroke: color, 'stroke-width': width, 'stroke-linecap': 'round', 'stroke-linejoin': 'round', ...a });

export const translate = (x, y, ...children) => g({ transform: `translate(${round(x)} ${round(y)})` }, ...children);

/** A heart centred at (cx, cy) with the given width. */
export function heartPath(cx, cy, w) {
  const s = w / 50;
  const p = (x, y) => `${round(cx + x * s)} ${round(cy + y * s)}`;
  return `M${p(0, -9)}C${p(-6, -22)} ${p(-25, -20)} ${p(-25, -5)}C${p(-25, 8)} ${p(-10, 16)} ${p(0, 22)}C${p(10, 16)} ${p(25, 8)} ${p(25, -5)}C${p(25, -20)} ${p(6, -22)} ${p(0, -9)}Z`;
}

/** A "z" drawn as a stroke, so the sheets need no font. */
export function zMark(x, y, size, color, width) {
  const s = size;
  return line(`M${round(x)} ${round(y)}h${round(s)}l${round(-s)} ${round(s)}h${round(s)}`, color, width);
}
