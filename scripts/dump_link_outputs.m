function dump_link_outputs(file)
% DUMP_LINK_OUTPUTS  Runs Quellor, Brenvik, Varnoth and Varnex, as found on
% the path, on the example link (with and without pumps) and on the test
% links, Quellor with both solvers, Varnoth and Varnex with both interference
% models, and saves every output to FILE. Two builds compare with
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
    converged = links{k};
    converged.solver = 'converged';
    qc = Quellor(converged);
    o.SPPs_z_converged = qc.SPPs_z;
    o.raman_ase = raman;
    o.amplifier_ase = amp;
    o.sci = Varnoth(q);
    [o.xci, o.xci_per_span] = Varnex(q);
    % The 'egn' model with Gaussian, 16QAM and QPSK channels side by side.
    q.nli_model = 'egn';
    q.format_Phi = [0 0.68 1](mod(0:q.Nch_signal - 1, 3) + 1);
    [o.sci_egn, o.sci_egn_link] = Varnoth(q);
    [o.xci_egn, o.xci_egn_per_span] = Varnex(q);
    out{k} = o;
  end
  save('-binary', file, 'out');
end
