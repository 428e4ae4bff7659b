// With no pet yet: choose a cat or a dog, name it, and invite the partner to adopt it together.
import { AnimalSprite } from '../characters';
import type { Clock, Timers } from '../characters';
import type { PetKind } from '../relay/labels';
import { NAME_MAX, adoptable, kindChoices, kindLabel } from './rules';

export interface AdoptionFormProps {
  kind: PetKind;
  name: string;
  onKind: (kind: PetKind) => void;
  onName: (name: string) => void;
  locked: boolean;
  onAdopt: () => void;
  clock?: Clock;
  timers?: Timers;
}

export function AdoptionForm({ kind, name, onKind, onName, locked, onAdopt, clock, timers }: AdoptionFormProps) {
  return (
    <div class="pet-adopt">
      <label>
        想养谁？
        <select value={kind} onChange={(e) => onKind(e.currentTarget.value === 'dog' ? 'dog' : 'cat')}>
          {kindChoices.map((choice) => (
            <option key={choice.kind} value={choice.kind}>
              {choice.label}
            </option>
          ))}
        </select>
      </label>
      <AnimalSprite pet={{ kind, name: kindLabel(kind), decoration: 'none' }} clock={clock} timers={timers} />
      <label class="pet-name">
        一起取个名字
        <input type="text" maxLength={NAME_MAX} value={name} onInput={(e) => onName(e.currentTarget.value)} />
      </label>
      <button type="button" class="primary" disabled={locked || !adoptable(name)} onClick={onAdopt}>
        邀请TA一起领养
      </button>
    </div>
  );
}
