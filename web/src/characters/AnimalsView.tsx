// Local previews of the shared pet's sheets: the animal preview and the stand-alone animals view.
import { useState } from 'preact/hooks';
import { AnimalSprite } from './AnimalSprite';
import type { SpritePet } from './inputs';
import { PET_POSES, poseInfo } from './pet-sprites';
import type { Clock, Timers } from './timers';
import './animals.css';

type Drive = { clock?: Clock; timers?: Timers };

function PoseButtons({ chosen, onChoose }: { chosen: string; onChoose: (pose: string) => void }) {
  return (
    <div class="row pose-buttons">
      {PET_POSES.map(({ pose, label }) => (
        <button key={pose} type="button" class={pose === chosen ? 'selected' : undefined} onClick={() => onChoose(pose)}>
          {label}
        </button>
      ))}
    </div>
  );
}

/** Plays any pose of the pet locally; sends nothing and plays even in do-not-disturb. */
export function AnimalPreview({ pet, clock, timers }: { pet: SpritePet } & Drive) {
  const [pose, setPose] = useState('idle');
  return (
    <details class="animal-preview">
      <summary>看看它的动作 · 本地预览</summary>
      <p class="muted">只播放图片序列，不发送照顾、不增加成长。</p>
      <AnimalSprite pet={pet} pose={pose} clock={clock} timers={timers} />
      <PoseButtons chosen={pose} onChoose={setPose} />
    </details>
  );
}

const kinds = [
  { kind: 'cat', title: '奶油小猫', name: '小猫' },
  { kind: 'dog', title: '焦糖小狗', name: '小狗' },
] as const;

const decorations = [
  ['none', '不戴装饰'],
  ['collar', '项圈'],
  ['scarf', '围巾'],
] as const;

function AnimalCard({ kind, title, name, clock, timers }: { kind: string; title: string; name: string } & Drive) {
  const [pose, setPose] = useState('idle');
  const [decoration, setDecoration] = useState('none');
  return (
    <section class="card house">
      <h2>{title}</h2>
      <AnimalSprite pet={{ kind, name, decoration }} pose={pose} clock={clock} timers={timers} />
      <p>{poseInfo(pose).label} · 6帧循环</p>
      <PoseButtons chosen={pose} onChoose={setPose} />
      <label>
        装饰预览
        <select value={decoration} onChange={(e) => setDecoration((e.currentTarget as HTMLSelectElement).value)}>
          {decorations.map(([value, text]) => (
            <option key={value} value={value}>
              {text}
            </option>
          ))}
        </select>
      </label>
    </section>
  );
}

/** Both sheets with every pose and decoration; opens no connection. */
export function AnimalsView({ clock, timers }: Drive = {}) {
  return (
    <main class="animal-gallery">
      <h2>共同宠物 · 图片序列帧</h2>
      <p class="muted">每只6种动作，每种6帧。预览不连接服务，不改变照顾次数。</p>
      <div class="animal-gallery-grid">
        {kinds.map((k) => (
          <AnimalCard key={k.kind} {...k} clock={clock} timers={timers} />
        ))}
      </div>
    </main>
  );
}
