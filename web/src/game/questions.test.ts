import { describe, expect, it } from 'vitest';
import { gameQuestions, optionText, questionById } from './questions';

describe('question table', () => {
  it('holds twelve questions with distinct ids and four options each', () => {
    expect(gameQuestions).toHaveLength(12);
    expect(new Set(gameQuestions.map((q) => q.id)).size).toBe(12);
    for (const q of gameQuestions) expect(q.options).toHaveLength(4);
  });

  it.each([
    ['weekend', '下次见面，最想一起做什么？', 3, '随便去哪都行'],
    ['snack', '一起追剧，桌上最不能少什么？', 3, '对方递来的那一口'],
    ['time', '多出一小时，想一起怎么用？', 0, '慢慢吃早餐'],
  ])('%s reads %s, option %i %s', (id, text, choice, option) => {
    const q = questionById(id)!;
    expect(q.text).toBe(text);
    expect(optionText(q, choice)).toBe(option);
  });

  it.each([['unknown'], [''], ['toString'], ['WEEKEND']])('the id %j finds nothing', (id) => {
    expect(questionById(id)).toBeUndefined();
  });

  it.each([[-1], [4], [1.5], [Number.NaN]])('option %d has no text', (choice) => {
    expect(optionText(questionById('rain')!, choice)).toBe('');
  });
});
