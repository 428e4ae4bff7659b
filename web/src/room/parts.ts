// The sections that live in the room panel's tabs but are built on their own.
import type { ComponentType } from 'preact';
import type { SectionProps } from '../panel/section-props';

/** The shared-pet section also gets the room panel's flag: every control that sends is off. */
export interface SharedPetProps extends SectionProps {
  /** True while not connected. */
  disabled: boolean;
}

export interface RoomParts {
  /** "宠物" tab, first: the shared pet. */
  SharedPet: ComponentType<SharedPetProps>;
  /** "宠物" tab, after the shared pet: the weather box. */
  Weather: ComponentType<SectionProps>;
  /** "宠物" tab, inside the fold "一起玩一局默契翻牌": the card game (id "games"). */
  CardGame: ComponentType<SectionProps>;
  /** "我们" tab, after the AI consent fold and before the memories: the days section (id "days"). */
  Days: ComponentType<SectionProps>;
}

const nothing = () => null;

export const emptyRoomParts: RoomParts = {
  SharedPet: nothing,
  Weather: nothing,
  CardGame: nothing,
  Days: nothing,
};
