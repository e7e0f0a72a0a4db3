let K = class {
  static s = 1;
  [key()] = 2;
};
class E extends Base {}
