function dump_link_outputs(file)
% DUMP_LINK_OUTPUTS  Runs Quellor, Brenvik, Varnoth and Varnex, as found on
% the path, on the example link (with and without pumps) and on the test
% links, and saves every output to FILE. Two builds compare with
% compare_link_outputs.
  here = fileparts(mfilename('fullpath'));
  addpath(fullfile(here, '..', 'examples'));
  addpath(fullfile(here, '..', 'tests', 'octave'));
  links = {example_link_params(), link_without_pumps(example_link_params()), ...
           test_link_struct(3, 8, 2, 40, 200), test_link_struct(3, 6, 2, 50, 250), ...
           test_link_struct(4, 6, 2, 50, 250), test_link_struct(2, 4, 2, 20, 500), ...
           test_link_struct(3, 7, 3, 30, 300)};
  out = cell(size(links));
  for k = 1:numel(links)
    q = Quellor(links{k});
    [raman, amp] = Brenvik(q);
    o.SPPs_z = q.SPPs_z;
    o.fitting_coeffi = q.fitting_coeffi;
    o.raman_ase = raman;
    o.amplifier_ase = amp;
    o.sci = Varnoth(q);
    [o.xci, o.xci_per_span] = Varnex(q);
    out{k} = o;
  end
  save('-binary', file, 'out');
end
