// The sections that the panel frames but that are built elsewhere. Each slot is where the
// frame places that section and what it hands it.
import { CardGame } from '../game';
import { RoomPanel } from '../room/RoomPanel';
import { SettingsSection } from '../settings';
import { SharedPetSection } from '../shared-pet';
import { StatusEditor } from '../status';
import { DaysSection } from '../days';
import { WeatherBox } from '../weather';
import { LettersBlock } from '../letters/LettersBlock';
import type { PanelSections, SectionProps } from './section-props';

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
