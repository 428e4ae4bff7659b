import { act, cleanup, fireEvent, render, screen } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { CharacterGallery, DesignView } from './CharacterGallery';
import { defaultProfile as relayDefaultProfile } from '../relay';
const defaultProfile = { ...relayDefaultProfile(), avatar: 'cloud' };

afterEach(cleanup);

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

const labels = (grid: Element) => [...grid.querySelectorAll('figcaption')].map((c) => c.textContent);
const frames = (grid: Element) => [...grid.querySelectorAll('.cool-cat')].map((c) => Number(c.getAttribute('data-frame')));

describe('character gallery', () => {
  it('shows the care poses, moods and activities in order for the cloud figure', () => {
    const { container } = render(<CharacterGallery />);
    const [care, moods, busy] = [...container.querySelectorAll('.pose-grid')];
    expect(labels(care)).toEqual(['抱抱', '摸摸头', '想你了', '喝点水', '戳戳', '好好吃饭', '歇一会儿', '晚安']);
    expect([...care.querySelectorAll('.pet-art')].map((a) => a.getAttribute('aria-label'))).toEqual(
      ['hug', 'pat', 'miss', 'water', 'poke', 'meal', 'rest', 'night'].map((p) => `原创云朵小分身 · ${p}`),
    );
    expect(labels(moods)).toEqual(['平常', '开心', '低落', '疲惫', '想你']);
    expect([...moods.querySelectorAll('.pet-art')].map((a) => a.getAttribute('class'))).toEqual(
      ['normal', 'happy', 'sad', 'tired', 'miss'].map((m) => `pet-art idle mood-${m} activity-free`),
    );
    expect(labels(busy)).toEqual(['专注中', '会议中', '休息中']);
    // the busy row always wears the lavender accent
    expect([...busy.querySelectorAll('.satchel')].map((s) => s.getAttribute('fill'))).toEqual(['#aaa0c7', '#aaa0c7', '#aaa0c7']);
  });

  it('with the cool-cat the mood row shows frames 0, 9, 10, 11, 3 and the activity row 13, 12, 8', () => {
    const { container } = render(<DesignView avatar="cool-cat" />);
    const [care, moods, busy] = [...container.querySelectorAll('.pose-grid')];
    expect(frames(care)).toEqual([1, 2, 3, 4, 5, 6, 7, 8]);
    expect(frames(moods)).toEqual([0, 9, 10, 11, 3]);
    expect(frames(busy)).toEqual([13, 12, 8]);
  });

  it('mood and activity rows show default faces, not the profile’s own mood', () => {
    const { container } = render(<CharacterGallery profile={{ ...defaultProfile, mood: 'sad', activity: 'rest', color: 'sage' }} />);
    const [, moods] = [...container.querySelectorAll('.pose-grid')];
    expect(moods.querySelector('.pet-art')!.getAttribute('class')).toBe('pet-art idle mood-normal activity-free');
    expect(moods.querySelector('.satchel')!.getAttribute('fill')).toBe('#e7a296');
  });

  it('the preview buttons start a performance and pressing again restarts it from phase 0', () => {
    const { container } = render(<CharacterGallery />);
    const theatre = () => container.querySelector('.theatre-preview .pet-theatre')!.getAttribute('class');
    expect(theatre()).toBe('pet-theatre theatre-idle phase-0');
    fireEvent.click(screen.getByText('预览抱抱小演出'));
    act(() => {
    vi.advanceTimersByTime(4000);
  });
    expect(theatre()).toBe('pet-theatre theatre-hug phase-2');
    fireEvent.click(screen.getByText('预览抱抱小演出'));
    expect(theatre()).toBe('pet-theatre theatre-hug phase-0');
    act(() => {
    vi.advanceTimersByTime(600);
  });
    expect(theatre()).toBe('pet-theatre theatre-hug phase-1');
    fireEvent.click(screen.getByText('预览摸摸头小演出'));
    expect(theatre()).toBe('pet-theatre theatre-pat phase-0');
    expect(vi.getTimerCount()).toBe(3);
  });

  it('the design view is a main element holding the gallery card', () => {
    const { container } = render(<DesignView avatar="cloud" />);
    expect(container.firstElementChild!.tagName).toBe('MAIN');
    expect(container.querySelector('main > section.card.character-gallery')).not.toBeNull();
    expect(container.querySelector('.section-heading h2')!.textContent).toBe('角色小剧场');
  });
});
