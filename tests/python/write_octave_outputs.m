function write_octave_outputs(outputs_file, example_file)
% WRITE_OCTAVE_OUTPUTS  What the Octave modules give, for the Python tests to
% compare against: every output of Quellor, Brenvik, Varnoth and Varnex on
% the 3-span example link (with and without pumps) and on test links, with
% both interference models, written with every bit to OUTPUTS_FILE, and the
% example link of examples/example_link.json written afresh to EXAMPLE_FILE.
  links = {example_link_params(3, 100), link_without_pumps(example_link_params(3, 100)), ...
           test_link_struct(3, 8, 2, 40, 200), test_link_struct(2, 4, 2, 20, 500), ...
           test_link_struct(3, 7, 3, 30, 300)};
  cases = cell(size(links));
  for k = 1:numel(links)
    q = Quellor(links{k});
    [raman, amp] = Brenvik(q);
    [sci, sci_link] = Varnoth(q);
    [xci, xci_per_span] = Varnex(q);
    % The 'egn' model with Gaussian, 16QAM and QPSK channels side by side.
    qe = q;
    qe.nli_model = 'egn';
    formats = repmat([0 0.68 1], 1, ceil(q.Nch_signal / 3));
    qe.format_Phi = formats(1:q.Nch_signal);
    [sci_egn, sci_egn_link] = Varnoth(qe);
    [xci_egn, xci_egn_per_span] = Varnex(qe);
    cases{k} = struct('link', links{k}, 'SPPs_z', {q.SPPs_z}, 'fitting_coeffi', q.fitting_coeffi, ...
                      'raman_ase', raman, 'amp_ase', amp, 'sci', sci, 'sci_link', sci_link, 'xci', xci, ...
                      'xci_per_span', xci_per_span, 'format_Phi', qe.format_Phi, 'sci_egn', sci_egn, ...
                      'sci_egn_link', sci_egn_link, 'xci_egn', xci_egn, 'xci_egn_per_span', xci_egn_per_span);
  end
  write_link_json(struct('cases', {cases}), outputs_file);
  write_link_json(example_link_params(10, 100), example_file);
end
