// The sections that the panel frames but that are built elsewhere. Each slot is where the
// frame places that section and what it hands it.
import { useCallback } from 'preact/hooks';
import type { ControlMessage } from '../control-sender';
import { CardGame as CardGameView, cardGameReads } from '../game';
import type { Snapshot } from '../relay/snapshot';
import { RoomPanel } from '../room/RoomPanel';
import type { RoomParts } from '../room/parts';
import { SettingsSection, settingsReads } from '../settings';
import { SharedPetSection, sharedPetReads } from '../shared-pet';
import { StatusEditor, statusEditorReads } from '../status';
import { DaysSection, daysReads } from '../days';
import { WeatherBox, weatherReads } from '../weather';
import { LettersBlock } from '../letters/LettersBlock';
import { memoSection } from './section-memo';
import type { PanelSections, RoomPanelProps, SectionProps } from './section-props';

const CardGame = memoSection(CardGameView, { reads: cardGameReads });

// The game clears its busy state when a hand-off fails, so it gets the sender's promise:
// the same function while the deps are, so that the game can skip renders.
function CardGameSlot(props: SectionProps) {
  const { deps } = props;
  const send = useCallback((message: ControlMessage) => deps.send(message), [deps]);
  return <CardGame {...props} send={send} />;
}

// A new chat message renews the room and renders the room panel; its hosted parts render
// again only when the parts they read change.
const roomParts: RoomParts = {
  Weather: memoSection(WeatherBox, { reads: weatherReads }),
  Days: memoSection(DaysSection, { reads: daysReads }),
  SharedPet: memoSection(SharedPetSection, { reads: sharedPetReads }),
  CardGame: CardGameSlot,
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
  'failure',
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
