// Views skipped while what they are handed is the same. Not preact/compat's memo: that module
// changes how every element's event props are read (onChange, onFocus) on import.
import { Component, createElement } from 'preact';
import type { ComponentType } from 'preact';

export type Props = Record<string, unknown>;

/** Whether any prop that `counts` differs between `a` and `b` by `same`. */
export function differsIn(a: Props, b: Props, counts: (key: string) => boolean, same: (x: unknown, y: unknown, key: string) => boolean): boolean {
  for (const key in a) if (counts(key) && !same(a[key], b[key], key)) return true;
  for (const key in b) if (counts(key) && !(key in a) && !same(undefined, b[key], key)) return true;
  return false;
}

/** `inner`, skipped when `same(previous props, new props)`. */
export function memoWith<P extends object>(inner: ComponentType<P>, same: (a: P, b: P) => boolean): ComponentType<P> {
  class Memoised extends Component<P> {
    static displayName = `Memo(${inner.displayName ?? inner.name})`;
    override shouldComponentUpdate(next: P): boolean {
      return !same(this.props, next);
    }
    override render(props: P) {
      return createElement(inner as ComponentType<object>, props);
    }
  }
  return Memoised as ComponentType<P>;
}

/** A view skipped while every prop is the same value as before. */
export function memoView<P extends object>(view: ComponentType<P>): ComponentType<P> {
  return memoWith(view, (a, b) => !differsIn(a as Props, b as Props, () => true, Object.is));
}

