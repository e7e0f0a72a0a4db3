async function f(xs) {
  for await (const x of xs) await x;
}
const h = async (a) => await a;
