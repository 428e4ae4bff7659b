// The sections that the panel frames but that are built elsewhere. Each slot is where the
// frame places that section and what it hands it.
import type { ComponentChildren, ComponentType } from 'preact';
import type { ControlMessage } from '../control';
import { CardGame } from '../game';
import { RoomPanel } from '../room/RoomPanel';
import { SettingsSection } from '../settings';
import { SharedPetSection } from '../shared-pet';
import { StatusEditor } from '../status';
import { DaysSection } from '../days';
import { WeatherBox } from '../weather';
import { LettersBlock } from '../letters/LettersBlock';
import type { LettersState } from '../letters/state';
import type { Snapshot } from '../relay/snapshot';
import type { PanelDeps } from './deps';
import type { SettingsFrameState } from './frame-state';

/** What every framed section receives. */
export interface SectionProps {
  snapshot: Snapshot;
  /** The control sender; the section never waits for the outcome. */
  send: (message: ControlMessage) => void;
  /** "default" or the isolated test identity; part of the draft keys. */
  profileName: string;
  /** The native side, for the few sections that call a command directly. */
  deps: PanelDeps;
}

export interface RoomPanelProps extends SectionProps {
  /** The letters block, shown inside the room panel's letters fold. */
  letters: ComponentChildren;
}

export interface LettersSectionProps extends SectionProps {
  /** Held by the panel page, so it outlives the block while the room panel hides it. */
  state: LettersState;
}

export interface SettingsSectionProps extends SectionProps {
  settings: SettingsFrameState;
  /** Runs a native command; its failure shows in the panel's message box. */
  callNative: (cmd: string, args: Record<string, unknown>) => void;
}

export interface PanelSections {
  /** "我的小分身", id "avatar": after the mail scenes, in every state. */
  StatusEditor: ComponentType<SectionProps>;
  /** Id "room": after the care card while paired. Holds chat, shared pet, weather, days,
   * card game, memories and icebreaker tasks. */
  RoomPanel: ComponentType<RoomPanelProps>;
  /** Composers and the inbox (id "inbox"), handed to the room panel. */
  Letters: ComponentType<LettersSectionProps>;
  /** Opened by the header's gear; after the footer. */
  Settings: ComponentType<SettingsSectionProps>;
}

// The game clears its busy state when a hand-off fails, so it gets the sender's promise.
const roomParts = {
  Weather: WeatherBox,
  Days: DaysSection,
  SharedPet: SharedPetSection,
  CardGame: (props: SectionProps) => <CardGame {...props} send={(message) => props.deps.send(message)} />,
};

export const panelSlots: PanelSections = {
  StatusEditor,
  RoomPanel: (props) => <RoomPanel {...props} parts={roomParts} />,
  Letters: LettersBlock,
  Settings: SettingsSection,
};
