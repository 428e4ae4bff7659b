// A small page for the browser check of the days section and the weather box: both
// components on demo data inside the room panel's card markup. The check drives it
// through window.__show (a new snapshot) and reads what was sent from window.__sent.
import { render } from 'preact';
import '../../src/styles/base.css';
import type { ControlMessage } from '../../src/control-sender';
import { DaysSection } from '../../src/days';
import type { PanelDeps } from '../../src/panel/deps';
import type { StoredDay } from '../../src/relay/records';
import { initialSnapshot } from '../../src/relay/snapshot';
import type { Snapshot } from '../../src/relay/snapshot';
import { WeatherBox } from '../../src/weather';
import '../../src/room/room.css';

declare global {
  interface Window {
    __sent: ControlMessage[];
    __show: (patch: Partial<Snapshot>) => void;
    __demo: Snapshot;
  }
}

const query = new URLSearchParams(window.location.search);
/** The harness's clock: noon of the day in ?today=, local time. */
const clock = new Date(`${query.get('today') ?? '2025-02-26'}T12:00:00`).getTime();
const now = () => clock;

const ME = 'me';
const PEER = 'peer';
const id = (n: number) => `${String(n).repeat(8)}-1111-4111-8111-111111111111`;
const day = (n: number, extra: Omit<StoredDay, 'id' | 'remind' | 'accepted' | 'creator'> & Partial<StoredDay>): StoredDay => ({
  id: id(n),
  remind: 3,
  accepted: true,
  creator: ME,
  ...extra,
});

const demo: Snapshot = {
  ...initialSnapshot(null),
  connected: true,
  paired: { id: 'pair', peerId: PEER },
  days: [
    day(1, { title: '我们在一起', date: '2023-05-20', kind: 'together', annual: false, remind: 7 }),
    day(2, { title: 'TA的生日', date: '2000-02-29', kind: 'birthday', annual: true, creator: PEER }),
    day(3, { title: '下次见面', date: '2025-03-01', kind: 'meet', annual: false, remind: 7 }),
    day(4, { title: '第一次看海', date: '2021-08-15', kind: 'anniversary', annual: true, accepted: false, creator: PEER }),
    day(5, { title: '一起去旅行', date: '2025-10-01', kind: 'meet', annual: false, accepted: false }),
  ],
  place: { cityId: 'hangzhou', weather: true, distance: false, weatherStatus: 'ready', weatherData: { temperature: 23, code: 2, at: clock, fetched: clock } },
  peerPlace: { cityId: 'shanghai', weather: true, distance: false, weatherStatus: 'ready', weatherData: { temperature: 21, code: 61, at: clock, fetched: clock } },
};

window.__sent = [];
window.__demo = demo;
const record = (message: ControlMessage) => {
  window.__sent.push(message);
};
const deps = { send: async (message: ControlMessage) => record(message) } as unknown as PanelDeps;

function show(snapshot: Snapshot) {
  const section = { snapshot, send: record, profileName: 'default', deps, now };
  render(
    <main class="panel">
      <section class="card room-panel" id="room">
        <h2>我们的小空间</h2>
        <WeatherBox {...section} />
        <DaysSection {...section} />
      </section>
    </main>,
    document.getElementById('root')!,
  );
}

window.__show = (patch) => show({ ...demo, ...patch });
show(demo);
