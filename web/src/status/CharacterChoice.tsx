// The two characters to choose from, each drawn as the default profile would wear it.
import { Character } from '../characters';
import type { AvatarKey } from '../relay/labels';
import { avatarChoices, draftFrom } from './rules';

export interface CharacterChoiceProps {
  chosen: AvatarKey;
  disabled: boolean;
  onChoose: (avatar: AvatarKey) => void;
}

export function CharacterChoice({ chosen, disabled, onChoose }: CharacterChoiceProps) {
  return (
    <div class="avatar-options" role="group" aria-label="选择我的角色">
      {avatarChoices.map(({ key, name, line }) => (
        <button
          key={key}
          type="button"
          class="avatar-option"
          aria-pressed={key === chosen}
          disabled={disabled}
          data-avatar={key}
          onClick={() => onChoose(key)}
        >
          <Character profile={{ ...draftFrom(null), avatar: key }} />
          <strong>{name}</strong>
          <span>{line}</span>
          <small>{key === chosen ? '已选中' : '选择角色'}</small>
        </button>
      ))}
    </div>
  );
}
