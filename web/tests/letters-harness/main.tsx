// The companion panel with a stand-in room panel that only holds the letters fold, so the
// letters block can be seen in a browser before and apart from the real room panel.
import { render } from 'preact';
import '../../src/styles/base.css';
import './harness.css';
import { PanelPage, panelSlots } from '../../src/panel';
import type { RoomPanelProps } from '../../src/panel';

function StandInRoom({ snapshot, letters }: RoomPanelProps) {
  if (!snapshot.room) return null;
  return (
    <section id="room" class="card">
      <details class="ritual-mail" open>
        <summary>写纸条 / 画一画 · 信箱</summary>
        {letters}
      </details>
    </section>
  );
}

render(<PanelPage sections={{ ...panelSlots, RoomPanel: StandInRoom }} />, document.getElementById('root')!);
