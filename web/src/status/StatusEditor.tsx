// "我的小分身": my own character as the partner sees it, and the form that shares a new
// character, nickname, mood, activity and colour for a chosen time.
import { Character } from '../characters';
import type { SectionProps } from '../panel/section-props';
import { NICKNAME_MAX } from '../relay/limits';
import type { Snapshot } from '../relay/snapshot';
import { CharacterChoice } from './CharacterChoice';
import { useStatusEditor } from './editor-state';
import { MoodPreviews } from './MoodPreviews';
import { clipNickname, closedSummary, nicknameSavable, openSummary } from './rules';
import { StatusFields } from './StatusFields';
import './status.css';

/** The snapshot parts the editor reads; the panel renders it again only when one changes. */
export const statusEditorReads = ['profile', 'error', 'connected'] as const satisfies ReadonlyArray<keyof Snapshot>;

export type StatusEditorProps = Pick<SectionProps, 'deps'> & {
  snapshot: Pick<Snapshot, (typeof statusEditorReads)[number]>;
};

export function StatusEditor({ snapshot, deps }: StatusEditorProps) {
  // The deps' sender, not the frame's: a rejected send must end the wait at once.
  const state = useStatusEditor(snapshot, deps.send);
  const { open, draft, saving } = state;
  const canSave = snapshot.connected && nicknameSavable(draft.nickname) && !saving;

  return (
    <section id="avatar" class="card my-status">
      <div class="section-heading">
        <h2>我的小分身</h2>{' '}
        <button type="button" class="text-button" onClick={state.toggle}>
          {open ? '收起' : '切换角色 / 更新状态'}
        </button>
      </div>
      {!open ? (
        <div class="my-live-preview">
          <Character profile={draft} />
          <p class="muted">
            {closedSummary(draft)}
            <br />
            对方桌面上的角色会跟随你的分享改变。
          </p>
        </div>
      ) : (
        <div class="status-form">
          <CharacterChoice chosen={draft.avatar} disabled={saving} onChoose={(avatar) => state.edit({ avatar })} />
          <p class="muted">选择你在对方桌面上的小分身，保存后同步。角色不会随状态到期而恢复。</p>
          <label class="field-label">
            昵称
            <input
              type="text"
              aria-label="我的昵称"
              maxLength={NICKNAME_MAX}
              value={draft.nickname}
              onInput={(e) => {
                const field = e.currentTarget;
                const nickname = clipNickname(field.value);
                // Written back at once: a cut that leaves the draft unchanged re-renders nothing.
                if (field.value !== nickname) field.value = nickname;
                state.edit({ nickname });
              }}
            />
          </label>
          <MoodPreviews draft={draft} onChoose={(mood) => state.edit({ mood })} />
          <div class="my-live-preview">
            <Character profile={draft} />
            <p>{openSummary(draft)}</p>
          </div>
          <StatusFields draft={draft} duration={state.duration} onEdit={state.edit} onDuration={state.setDuration} />
          <p class="muted">到期恢复平常 / 有空。会议中与休息中暂停即时动作；信件安静留在信箱，不要求回复。</p>
          <button type="button" class="primary" disabled={!canSave} onClick={state.save}>
            {saving ? '正在分享…' : '保存角色与状态'}
          </button>
        </div>
      )}
    </section>
  );
}
