// Each publish renews the snapshot object even when it changes one part, as a new pairing
// code does many times a second under a flood. A section whose parts are unchanged need not
// render again: useSnapshot keeps unchanged parts as the same objects, so comparing them by
// reference is enough.
import { Component, createElement, isValidElement } from 'preact';
import type { ComponentType } from 'preact';
import type { Snapshot } from '../relay/snapshot';

type SnapshotKey = keyof Snapshot;

/** Which snapshot parts count: the ones listed as read, or all but those listed as unread. */
export type SnapshotParts = { reads: readonly SnapshotKey[] } | { unread: readonly SnapshotKey[] };

type Props = Record<string, unknown>;

function differsIn(a: Props, b: Props, counts: (key: string) => boolean, same: (x: unknown, y: unknown, key: string) => boolean): boolean {
  for (const key in a) if (counts(key) && !same(a[key], b[key], key)) return true;
  for (const key in b) if (counts(key) && !(key in a) && !same(undefined, b[key], key)) return true;
  return false;
}

/**
 * Whether two props objects of a section render the same: every prop the same value, the
 * snapshot compared part by part over the parts that count, and an element handed in as a
 * prop (the letters block) the same when its type, key and props are.
 */
export function sameSectionProps(parts: SnapshotParts): (a: object, b: object) => boolean {
  const listed = new Set<string>('reads' in parts ? parts.reads : parts.unread);
  const counts = 'reads' in parts ? (key: string) => listed.has(key) : (key: string) => !listed.has(key);
  const sameSnapshot = (a: unknown, b: unknown) =>
    a === b ||
    (typeof a === 'object' && a !== null && typeof b === 'object' && b !== null &&
      !differsIn(a as Props, b as Props, counts, (x, y) => x === y));
  const sameValue = (x: unknown, y: unknown, key: string): boolean => {
    if (Object.is(x, y)) return true;
    if (key === 'snapshot') return sameSnapshot(x, y);
    return isValidElement(x) && isValidElement(y) && x.type === y.type && x.key === y.key && same(x.props, y.props);
  };
  const same = (a: object, b: object) => !differsIn(a as Props, b as Props, () => true, sameValue);
  return same;
}

/**
 * `inner`, skipped when `same(previous props, new props)`. Not preact/compat's memo: that
 * module changes how every element's event props are read (onChange, onFocus) on import.
 */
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

/**
 * The section, skipped when its props are the same by `sameSectionProps(parts)`. Typed for
 * the props it is handed (`Given`), which may hold more than it reads: a section that reads
 * part of the snapshot fills a slot that hands the whole of it.
 */
export function memoSection<P extends object, Given extends P = P>(section: ComponentType<P>, parts: SnapshotParts): ComponentType<Given> {
  return memoWith(section as ComponentType<Given>, sameSectionProps(parts));
}
