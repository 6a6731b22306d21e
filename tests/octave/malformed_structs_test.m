% Every module refuses malformed parameter structs with its own identifier
% and a message naming the field, and the session survives all of them.
p = test_link_struct(2, 4, 2, 20, 500);
q = Quellor(p);

% A channel removed from the struct after Quellor ran, its fits left behind.
drop_last_signal = @(s) select_channels(s, 1:s.Nch_signal - 1);

% {module, how to spoil the struct, identifier, text the message must hold}
cases = {
  'Quellor', @(s) rmfield(s, 'deltaz'),                      'Quellor_mex:InvalidInput', 'deltaz'
  'Quellor', @(s) setfield(s, 'Nspan', 'two'),               'Quellor_mex:InvalidInput', 'Nspan'
  'Quellor', @(s) setfield(s, 'P_signal_W', ones(2, 4)),     'Quellor_mex:InvalidInput', 'P_signal_W'
  'Quellor', @(s) setfield(s, 'Nch_pump', -1),               'Quellor_mex:InvalidInput', 'Nch_pump'
  'Quellor', @(s) setfield(s, 'P_pump_W', ones(3, 3)),       'Quellor_mex:InvalidInput', 'P_pump_W'
  'Quellor', @(s) setfield(s, 'alpha_signal', 1i * ones(2, 4)), 'Quellor_mex:InvalidInput', 'alpha_signal'
  'Quellor', @(s) setfield(setfield(s, 'C_R', zeros(2, 0)), 'freq_C_R', zeros(2, 0)), 'Quellor_mex:InvalidInput', 'C_R'
  'Quellor', @(s) setfield(s, 'deltaz', 1e-9),               'Quellor_mex:InvalidInput', 'samples'
  'Quellor', @(s) setfield(s, 'Ls_km', [20 -5]),             'Quellor_mex:InvalidInput', 'Ls_km'
  'Quellor', @(s) setfield(setfield(s, 'Ls_km', [20 1e4]), 'deltaz', 0.01), 'Quellor_mex:InvalidInput', 'GB of memory'
  'Quellor', @(s) setfield(s, 'Nch_signal', NaN),            'Quellor_mex:InvalidInput', 'Nch_signal'
  'Brenvik', @(s) rmfield(s, 'NF_dB'),                       'Brenvik:invalidInput',     'NF_dB'
  'Brenvik', @(s) setfield(setfield(s, 'Nband', 2), 'Nch_per_band', [3 3]), 'Brenvik:invalidInput', 'Nch_per_band'
  'Brenvik', @(s) setfield(s, 'Nband', 2),                   'Brenvik:invalidInput',     'Nch_per_band'
  'Brenvik', @(s) setfield(s, 'Nspan', -2),                  'Brenvik:invalidInput',     'Nspan'
  'Brenvik', @(s) setfield(s, 'extra_loss', ones(1, 4)),     'Brenvik:invalidInput',     'extra_loss'
  'Brenvik', @(s) setfield(s, 'SPPs_z', {s.SPPs_z{1}}),      'Brenvik:invalidInput',     'SPPs_z'
  'Brenvik', @(s) setfield(s, 'SPPs_z', {s.SPPs_z{1}(:, 1:3), s.SPPs_z{2}}), 'Brenvik:invalidInput', 'SPPs_z'
  'Brenvik', @(s) setfield(setfield(s, 'C_R', []), 'freq_C_R', []), 'Brenvik:invalidInput', 'C_R'
  'Brenvik', @(s) setfield(s, 'T_room', 'warm'),             'Brenvik:invalidInput',     'T_room'
  'Varnoth', @(s) setfield(s, 'fitting_degree', 3),          'Varnoth_mex:invalidInput', 'fitting_degree'
  'Varnoth', @(s) setfield(s, 'ML_factor', zeros(1, 10)),    'Varnoth_mex:invalidInput', 'ML_factor'
  'Varnoth', @(s) setfield(s, 'fitting_coeffi', zeros(2, 4)), 'Varnoth_mex:invalidInput', 'fitting_coeffi'
  'Varnoth', @(s) rmfield(s, 'beta2_ps_2_per_km'),           'Varnoth_mex:invalidInput', 'beta2_ps_2_per_km'
  'Varnoth', @(s) setfield(s, 'Nch_signal', Inf),            'Varnoth_mex:invalidInput', 'Nch_signal'
  'Varnoth', @(s) setfield(s, 'n2', {2.6e-20}),              'Varnoth_mex:invalidInput', 'n2'
  'Varnoth', @(s) drop_last_signal(s),                       'Varnoth_mex:invalidInput', 'fitting_coeffi'
  'Varnex',  @(s) drop_last_signal(s),                       'Varnex:invalidInput',      'fitting_coeffi'
  'Varnex',  @(s) setfield(s, 'fitting_degree', 3),          'Varnex:invalidInput',      'fitting_degree'
  'Varnex',  @(s) rmfield(s, 'freq_beta'),                   'Varnex:invalidInput',      'freq_beta'
  'Varnex',  @(s) setfield(s, 'CH_BR', [64e9 64e9]),         'Varnex:invalidInput',      'CH_BR'
  'Varnex',  @(s) setfield(s, 'P_signal_W', ones(3, 3)),     'Varnex:invalidInput',      'P_signal_W'
  'Varnex',  @(s) setfield(s, 'Ls_km', [20 NaN]),            'Varnex:invalidInput',      'Ls_km'
  'Varnex',  @(s) setfield(s, 'a_fiber', 'thin'),            'Varnex:invalidInput',      'a_fiber'
  % Arrays whose elements are all there but in the wrong shape, and values
  % that no link can have: refused rather than read as something else.
  'Quellor', @(s) setfield(s, 'alpha_signal', s.alpha_signal.'), 'Quellor_mex:InvalidInput', 'Nspan x Nch_signal, 2 x 4; it is 4 x 2'
  'Quellor', @(s) setfield(s, 'Nspan', 1),                   'Quellor_mex:InvalidInput', 'must hold 1 value (one per span, Nspan)'
  'Quellor', @(s) setfield(s, 'C_R', NaN(size(s.C_R))),      'Quellor_mex:InvalidInput', 'C_R(1, 1) is nan'
  'Quellor', @(s) setfield(s, 'P_pump_W', -s.P_pump_W),      'Quellor_mex:InvalidInput', 'P_pump_W'
  'Quellor', @(s) setfield(s, 'NA', [0.12 NaN]),             'Quellor_mex:InvalidInput', 'NA(2) is nan'
  'Brenvik', @(s) setfield(s, 'T_room', -1),                 'Brenvik:invalidInput',     'T_room'
  'Brenvik', @(s) setfield(s, 'k_Boltz', NaN),               'Brenvik:invalidInput',     'k_Boltz'
  'Brenvik', @(s) setfield(s, 'NF_dB', -Inf(size(s.NF_dB))), 'Brenvik:invalidInput',     'NF_dB'
  'Brenvik', @(s) setfield(s, 'extra_loss', zeros(size(s.extra_loss))), 'Brenvik:invalidInput', 'extra_loss'
  'Varnoth', @(s) setfield(s, 'P_signal_W', [s.P_signal_W; s.P_signal_W(1, :)]), 'Varnoth_mex:invalidInput', 'P_signal_W'
  'Varnoth', @(s) setfield(s, 'CH_BR', -s.CH_BR),            'Varnoth_mex:invalidInput', 'CH_BR(1) is -'
  'Varnex',  @(s) setfield(s, 'P_signal_W', [s.P_signal_W; s.P_signal_W(1, :)]), 'Varnex:invalidInput', 'P_signal_W'
  'Varnex',  @(s) setfield(s, 'fitting_degree', 12),         'Varnex:invalidInput',      'fitting_degree'
};
for k = 1:rows(cases)
  [name, spoil, id, text] = cases{k, :};
  try
    feval(name, spoil(q));
    error('case %d (%s): no error raised', k, name);
  catch err
    assert(strcmp(err.identifier, id), 'case %d (%s): identifier %s', k, name, err.identifier);
    assert(~isempty(strfind(err.message, text)), 'case %d (%s): message "%s"', k, name, err.message);
  end
end

% The two reports without an identifier.
bad = q;
bad.SPPs_z = zeros(3);
try
  [a, b] = Brenvik(bad);
  error('no error raised');
catch err
  assert(isempty(err.identifier));
  assert(~isempty(strfind(err.message, [' ''myCellField'' is not cell' char([239 188 129])])), err.message);
end
try
  Brenvik(q, q);
  error('no error raised');
catch err
  assert(strcmp(err.identifier, 'Brenvik:nrhs') && ~isempty(strfind(err.message, 'need a structure')));
end

% Struct arrays of any size but 1 x 1 (an empty one used to take Octave
% down), and more outputs than a module has.
for m = {'Quellor', 'Brenvik', 'Varnoth', 'Varnex'}
  for arg = {p([]), repmat(q, 0, 3), [q q], [q; q]}
    try
      feval(m{1}, arg{1});
      error('%s: no error raised for a %s struct array', m{1}, mat2str(size(arg{1})));
    catch err
      assert(~isempty(regexp(err.identifier, ['^' m{1} '(_mex)?:[iI]nvalidInput$'], 'once')), err.identifier);
      assert(~isempty(strfind(err.message, 'must be a single struct (1 x 1)')), err.message);
    end
  end
end
for c = {{'Quellor', 2}, {'Brenvik', 3}, {'Varnoth', 3}, {'Varnex', 3}}
  [m, n] = c{1}{:};
  out = cell(1, n);
  try
    [out{:}] = feval(m, q);
    error('%s: no error raised for %d outputs', m, n);
  catch err
    assert(strcmp(err.identifier, [m ':tooManyOutputs']), err.identifier);
  end
end

% Still alive, and the modules still work.
[raman, amp] = Brenvik(q);
assert(isequal(size(raman), [2 4]) && all(isfinite(amp(:))));
assert(all(isfinite(Varnoth(q)(:))));
assert(all(isfinite(Varnex(q)(:))));
disp('malformed_structs_test passed');
clear mex
