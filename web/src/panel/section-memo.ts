// Each publish renews the snapshot object even when it changes one part, as a new pairing
// code does many times a second under a flood. A section whose parts are unchanged need not
// render again: useSnapshot keeps unchanged parts as the same objects, so comparing them by
// reference is enough.
import { isValidElement } from 'preact';
import type { ComponentType } from 'preact';
import { differsIn, memoWith } from '../memo';
import type { Props } from '../memo';
import type { Snapshot } from '../relay/snapshot';

type SnapshotKey = keyof Snapshot;

/** Which snapshot parts count: the ones listed as read, or all but those listed as unread. */
export type SnapshotParts = { reads: readonly SnapshotKey[] } | { unread: readonly SnapshotKey[] };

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
 * The section, skipped when its props are the same by `sameSectionProps(parts)`. Typed for
 * the props it is handed (`Given`), which may hold more than it reads: a section that reads
 * part of the snapshot fills a slot that hands the whole of it.
 */
export function memoSection<P extends object, Given extends P = P>(section: ComponentType<P>, parts: SnapshotParts): ComponentType<Given> {
  return memoWith(section as ComponentType<Given>, sameSectionProps(parts));
}
