// What the panel frame hands each section it places. Kept apart from the slots, which
// import the sections, so that a section can name its props without importing itself.
import type { ComponentChildren, ComponentType } from 'preact';
import type { ControlMessage } from '../control-sender';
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
