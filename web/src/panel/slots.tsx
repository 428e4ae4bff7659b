// The sections that the panel frames but that are built elsewhere. Each slot is where the
// frame places that section and what it hands it.
import { CardGame } from '../game';
import type { Snapshot } from '../relay/snapshot';
import { RoomPanel } from '../room/RoomPanel';
import { SettingsSection, settingsReads } from '../settings';
import { SharedPetSection } from '../shared-pet';
import { StatusEditor, statusEditorReads } from '../status';
import { DaysSection } from '../days';
import { WeatherBox } from '../weather';
import { LettersBlock } from '../letters/LettersBlock';
import { memoSection } from './section-memo';
import type { PanelSections, RoomPanelProps, SectionProps } from './section-props';

// The game clears its busy state when a hand-off fails, so it gets the sender's promise.
const roomParts = {
  Weather: WeatherBox,
  Days: DaysSection,
  SharedPet: SharedPetSection,
  CardGame: (props: SectionProps) => <CardGame {...props} send={(message) => props.deps.send(message)} />,
};

/**
 * Parts that nothing in the room panel reads: the pairing, the diagnostics, and what the
 * panel frame itself shows (the message box, the mail scenes, the receipts list). The room
 * panel reads much of the rest, through sections of its own, so the rest all counts.
 */
const roomUnread = [
  'code',
  'request',
  'ticket',
  'traceId',
  'notice',
  'connecting',
  'delivery',
  'outbound',
  'receiptOrder',
] as const satisfies ReadonlyArray<keyof Snapshot>;

/** The letters block reads neither the room nor the partner's profile, places or game. */
const lettersUnread = [
  ...roomUnread,
  'error',
  'room',
  'game',
  'days',
  'place',
  'peerPlace',
  'peerProfile',
  'dnd',
  'receive',
] as const satisfies ReadonlyArray<keyof Snapshot>;

// Each publish renders only the sections whose parts of the snapshot changed.
export const panelSlots: PanelSections = {
  StatusEditor: memoSection(StatusEditor, { reads: statusEditorReads }),
  RoomPanel: memoSection((props: RoomPanelProps) => <RoomPanel {...props} parts={roomParts} />, { unread: roomUnread }),
  Letters: memoSection(LettersBlock, { unread: lettersUnread }),
  Settings: memoSection(SettingsSection, { reads: settingsReads }),
};
