import { describe, expect, it } from 'vitest';
import { initialSnapshot } from '../relay/snapshot';
import type { Snapshot } from '../relay/snapshot';
import { quietRoom } from '../room/room.fixture';
import { pet } from '../shared-pet/pet.fixture';
import { sameSectionProps } from './section-memo';
import type { SnapshotParts } from './section-memo';

const send = () => undefined;
const base: Snapshot = { ...initialSnapshot('https://r.example'), code: '11112222', profile: undefined };
const props = (snapshot: Snapshot, extra: Record<string, unknown> = {}) => ({ snapshot, send, ...extra });
const Letters = (_: { snapshot: Snapshot }) => null;
const OtherLetters = (_: { snapshot: Snapshot }) => null;

interface Case {
  name: string;
  parts: SnapshotParts;
  a: object;
  b: object;
  same: boolean;
}

const reads: SnapshotParts = { reads: ['connected', 'actions'] };
const unread: SnapshotParts = { unread: ['code'] };
const inRoom: SnapshotParts = { reads: ['connected', 'room.pet', 'room.self'] };
const room = quietRoom({ pet: pet() });
const withRoom: Snapshot = { ...base, room };
const chat = [{ id: 'c1', sender: 'me', text: '在吗', at: 1, citations: [] }];

const cases: Case[] = [
  { name: 'the same props object', parts: reads, a: props(base), b: props(base), same: true },
  { name: 'a part not read changed', parts: reads, a: props(base), b: props({ ...base, code: '2' }), same: true },
  { name: 'a part read changed', parts: reads, a: props(base), b: props({ ...base, connected: true }), same: false },
  { name: 'a read list renewed with equal content', parts: reads, a: props(base), b: props({ ...base, actions: [] }), same: false },
  { name: 'a part listed as unread changed', parts: unread, a: props(base), b: props({ ...base, code: '2' }), same: true },
  { name: 'a part not listed as unread changed', parts: unread, a: props(base), b: props({ ...base, dnd: true }), same: false },
  { name: 'a part not listed as unread added', parts: unread, a: props(base), b: props({ ...base, notice: 'n' }), same: false },
  { name: 'a part not listed as unread removed', parts: unread, a: props({ ...base, notice: 'n' }), b: props(base), same: false },
  { name: 'another prop changed', parts: unread, a: props(base), b: props(base, { send: () => undefined }), same: false },
  { name: 'another prop added', parts: unread, a: props(base), b: props(base, { entry: '' }), same: false },
  { name: 'a part read inside the room changed', parts: inRoom, a: props(withRoom), b: props({ ...withRoom, room: { ...room, self: 'peer' } }), same: false },
  {
    name: 'a part read inside the room renewed with equal content',
    parts: inRoom,
    a: props(withRoom),
    b: props({ ...withRoom, room: { ...room, pet: pet() } }),
    same: false,
  },
  { name: 'a part read inside the room removed', parts: inRoom, a: props(withRoom), b: props({ ...withRoom, room: quietRoom() }), same: false },
  { name: 'a part not read inside the room changed', parts: inRoom, a: props(withRoom), b: props({ ...withRoom, room: { ...room, chat } }), same: true },
  { name: 'the room missing on one side', parts: inRoom, a: props(base), b: props(withRoom), same: false },
  { name: 'the room missing on both sides', parts: inRoom, a: props(base), b: props({ ...base, code: '2' }), same: true },
  { name: 'a top-level part read beside the room changed', parts: inRoom, a: props(withRoom), b: props({ ...withRoom, connected: true }), same: false },
  {
    name: 'the whole room read and a part not read inside it changed',
    parts: { reads: ['room', 'room.pet'] },
    a: props(withRoom),
    b: props({ ...withRoom, room: { ...room, chat } }),
    same: false,
  },
  {
    name: 'an element prop of the same type with props the same',
    parts: unread,
    a: props(base, { letters: <Letters snapshot={base} /> }),
    b: props(base, { letters: <Letters snapshot={{ ...base, code: '2' }} /> }),
    same: true,
  },
  {
    name: 'an element prop whose snapshot part changed',
    parts: unread,
    a: props(base, { letters: <Letters snapshot={base} /> }),
    b: props(base, { letters: <Letters snapshot={{ ...base, dnd: true }} /> }),
    same: false,
  },
  {
    name: 'an element prop of another type',
    parts: unread,
    a: props(base, { letters: <Letters snapshot={base} /> }),
    b: props(base, { letters: <OtherLetters snapshot={base} /> }),
    same: false,
  },
];

describe('whether a section renders the same', () => {
  it.each(cases)('$name: $same', ({ parts, a, b, same }) => {
    expect(sameSectionProps(parts)(a, b)).toBe(same);
    expect(sameSectionProps(parts)(b, a)).toBe(same);
  });
});
