// Each publish renews the snapshot object even when it changes one part, as a new pairing
// code does many times a second under a flood. A section whose parts are unchanged need not
// render again: useSnapshot keeps unchanged parts as the same objects, so comparing them by
// reference is enough.
import { isValidElement } from 'preact';
import type { ComponentType } from 'preact';
import { differsIn, memoWith } from '../memo';
import type { Props } from '../memo';
import type { Room } from '../relay/room-records';
import type { Snapshot } from '../relay/snapshot';

type SnapshotKey = keyof Snapshot;

/**
 * A part inside the room, as `room.pet`. The room changes with every chat message, so a
 * section that reads only some of it names those.
 */
export type RoomPart = `room.${keyof Room & string}`;

/** A part a section reads: a whole part of the snapshot, or one inside the room. */
export type SnapshotPart = SnapshotKey | RoomPart;

/** Which snapshot parts count: the ones listed as read, or all but those listed as unread. */
export type SnapshotParts = { reads: readonly SnapshotPart[] } | { unread: readonly SnapshotKey[] };

type InRoom<P extends SnapshotPart> = P extends `room.${infer K extends keyof Room & string}` ? K : never;

/**
 * The snapshot as a section that reads the parts `P` sees it: those parts, and of the room
 * only the parts named inside it.
 */
export type ReadSnapshot<P extends SnapshotPart> = Pick<Snapshot, Extract<P, SnapshotKey>> &
  ([InRoom<P>] extends [never] ? unknown : { room?: Pick<Room, InRoom<P>> });

const isRecord = (value: unknown): value is Props => typeof value === 'object' && value !== null;

/**
 * Whether two props objects of a section render the same: every prop the same value, the
 * snapshot compared part by part over the parts that count, and an element handed in as a
 * prop (the letters block) the same when its type, key and props are. A part named inside
 * another (`room.pet`) is compared there by reference, and differs when the outer part is
 * missing on one side only.
 */
export function sameSectionProps(parts: SnapshotParts): (a: object, b: object) => boolean {
  const listed = new Set<string>();
  const inner = new Map<string, string[]>();
  for (const part of 'reads' in parts ? parts.reads : parts.unread) {
    const [outer, inside] = part.split('.', 2) as [string, string?];
    if (inside === undefined) listed.add(outer);
    else inner.set(outer, [...(inner.get(outer) ?? []), inside]);
  }
  const insides = [...inner];
  const counts = 'reads' in parts ? (key: string) => listed.has(key) : (key: string) => !listed.has(key);
  const sameInner = (x: unknown, y: unknown, keys: readonly string[]) =>
    x === y || (isRecord(x) && isRecord(y) && keys.every((key) => x[key] === y[key]));
  const sameSnapshot = (a: unknown, b: unknown) =>
    a === b ||
    (isRecord(a) &&
      isRecord(b) &&
      !differsIn(a, b, counts, (x, y) => x === y) &&
      insides.every(([outer, keys]) => sameInner(a[outer], b[outer], keys)));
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
