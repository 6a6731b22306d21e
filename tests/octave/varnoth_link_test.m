% Varnoth after Quellor: a user's sanity figure and the shape of the result.

% One unpumped 80 km span with a single channel and a neutral correction
% factor: the self-channel interference should lie close to the well-known
% GN-model closed form.
p = link_without_pumps(test_link_struct(1, 1, 0, 80, 100));
p.center_signal = p.freq_beta;
q = Quellor(p);
sci = Varnoth(q);
assert(isequal(size(sci), [1 1]));

a = p.a_fiber(1); f = p.center_signal(1);
g = p.c / (2 * pi * a * p.NA(1) * f);
w = 0.65 + 1.619 * g^1.5 + 2.879 * g^6;           % Marcuse mode-field ratio
aeff = pi * (a * w)^2;
gamma = 2 * pi * p.n2(1) * f / (p.c * aeff);
alpha = p.alpha_signal(1);                        % field attenuation, 1/m
L = p.Ls_km(1) * 1e3;
leff = (1 - exp(-2 * alpha * L)) / (2 * alpha);
leff_a = 1 / (2 * alpha);
beta2 = abs(p.beta2_ps_2_per_km(1)) * 1e-27;      % s^2/m
B = p.CH_BR(1);
G = p.P_signal_W(1) / B;
gn = (8 / 27) * gamma^2 * G^3 * leff^2 * asinh((pi^2 / 2) * beta2 * leff_a * B^2) / (pi * beta2 * leff_a) * B;
printf('SCI %.4g W, GN estimate %.4g W, ratio %.4f\n', sci, gn, sci / gn);
assert(abs(sci / gn - 1) < 0.15, 'SCI within 15%% of the GN-model estimate');

% Several pumped spans: one row per span, interference accumulating.
p = test_link_struct(4, 6, 2, 50, 250);
q = Quellor(p);
sci = Varnoth(q);
assert(isequal(size(sci), [4 6]));
assert(all(isfinite(sci(:))) && all(sci(:) > 0));
assert(all(all(diff(sci) > 0)), 'interference grows from span to span');

% Errors carry the module's identifier and name the field.
try
  Varnoth(struct('a', 1), 2);
  error('no error raised');
catch err
  assert(strcmp(err.identifier, 'Varnoth_mex:invalidInput'), err.identifier);
end
bad = q;
bad.fitting_degree = 3;
try
  Varnoth(bad);
  error('no error raised');
catch err
  assert(strcmp(err.identifier, 'Varnoth_mex:invalidInput'));
  assert(~isempty(strfind(err.message, 'fitting_degree')), err.message);
end
disp('varnoth_link_test passed');
clear mex
